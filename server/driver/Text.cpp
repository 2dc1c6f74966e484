// UTF-8 and UTF-16 as the driver's entry points pass text.

#include "Driver.h"

namespace standin {

// Decodes by the lead byte. A byte that starts no sequence, or one whose sequence would run past
// the end, becomes U+FFFD and uses up one byte, so the loop moves on and ends.
std::u16string utf16(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        char32_t code = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c >> 5) == 6 && i + 1 < in.size()) {
            code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            n = 2;
        } else if ((c >> 4) == 14 && i + 2 < in.size()) {
            // The bytes E2 82 AC give 2 << 12 | 2 << 6 | 0x2C, which is U+20AC.
            code = (c & 0x0Fu) << 12 | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(in[i + 2]) & 0x3Fu);
            n = 3;
        } else if ((c >> 3) == 30 && i + 3 < in.size()) {
            code = (c & 0x07u) << 18 | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 12 |
                   (static_cast<unsigned char>(in[i + 2]) & 0x3Fu) << 6 |
                   (static_cast<unsigned char>(in[i + 3]) & 0x3Fu);
            n = 4;
        }
        i += n;
        if (code >= 0x10000) {
            // Code points from U+10000 up need a surrogate pair: U+1F600 leaves 0xF600, which
            // splits into D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

std::string utf8(const SQLWCHAR* text, std::size_t units) {
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        char32_t code = text[i];
        // The bound is tested before the next unit is read, so a high surrogate in last place does
        // not read past the end.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < units && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600; the low half is then
            // skipped.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The length counts UTF-16 units, not bytes. A null pointer, zero or a negative length other than
// SQL_NTS gives an empty string.
std::string utf8(const SQLWCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    std::size_t units = 0;
    if (length == SQL_NTS)
        while (text[units]) ++units;
    else if (length > 0)
        units = static_cast<std::size_t>(length);
    // The std::size_t argument selects the overload above; an SQLINTEGER would call this function
    // again.
    return utf8(text, units);
}

std::string narrowArg(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    // SQL_NTS is itself negative, so it must be tested before the line below turns negative
    // lengths into empty text.
    if (length == SQL_NTS) return std::string(chars);
    return std::string(chars, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace standin
