/*
 * Converts between UTF-8 and wide text one code point per wchar_t, without joining surrogates; the
 * ANSI functions return their input unchanged, as UTF-8 serves for both.
 */
#include "core/Text.h"

namespace pellucid {

// wchar_t holds UTF-32 here.
std::wstring toWide(std::string_view utf8) {
    const std::u32string points = decodeUtf8(utf8);
    return std::wstring(points.begin(), points.end());
}

std::string fromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) appendUtf8(out, static_cast<char32_t>(w));
    return out;
}

std::string toSystemAnsi(std::string_view utf8) { return std::string(utf8); }
std::string fromSystemAnsi(std::string_view ansi) { return std::string(ansi); }

}  // namespace pellucid
