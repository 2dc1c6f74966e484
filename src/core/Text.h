#pragma once

#include <string>
#include <string_view>

namespace pellucid {

// Texts in the core are UTF-8. These convert at the edges of the operating system.
std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view wide);
// The system's ANSI code page on Windows (log file, ANSI registry functions); UTF-8 elsewhere.
std::string toSystemAnsi(std::string_view utf8);
std::string fromSystemAnsi(std::string_view ansi);

// UTF-16 (the registry file's and ODBC's wide text) to and from UTF-8; a lone surrogate becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
std::string fromUtf16(std::u16string_view utf16);
// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);
// Appends UTF-16 code units of any 16-bit type (char16_t, an API's wide character) as UTF-8.
template <class Unit>
void appendUtf16AsUtf8(std::string& out, const Unit* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto unit = static_cast<char32_t>(text[i]);
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length &&
                   static_cast<char32_t>(text[i + 1]) >= 0xDC00 &&
                   static_cast<char32_t>(text[i + 1]) < 0xE000) {
            appendUtf8(out,
                       0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            appendUtf8(out, (unit >= 0xD800 && unit < 0xE000) ? char32_t{0xFFFD} : unit);  // a lone surrogate
        }
    }
}
// The code points of a UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

// Case-insensitive comparison of ASCII letters, as the registry and the database compare names.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string toLowerAscii(std::string_view text);

}  // namespace pellucid
