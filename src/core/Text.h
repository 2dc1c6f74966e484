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
// The code points of a UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

// Case-insensitive comparison of ASCII letters, as the registry and the database compare names.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string toLowerAscii(std::string_view text);

}  // namespace pellucid
