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

// Case-insensitive comparison of ASCII letters, as the registry and the database compare names.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string toLowerAscii(std::string_view text);

}  // namespace pellucid
