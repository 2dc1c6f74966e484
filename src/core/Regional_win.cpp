/*
 * Formats dates and times by the current user's Windows regional settings, with a SYSTEMTIME going
 * in and the wide result coming back as UTF-8.
 */
#include <windows.h>

#include "core/Regional.h"
#include "core/SystemTime_win.h"
#include "core/Text.h"

namespace pellucid {

SystemRegionalSettings::SystemRegionalSettings() = default;

std::string SystemRegionalSettings::shortDate(const DateTime& value) const {
    const SYSTEMTIME st = systemTimeOf(value);
    wchar_t buffer[128];
    const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128);
    // The count includes the closing null: a ten-character date gives 11, and ten are kept. Zero
    // means failure and yields empty text.
    return n > 0 ? fromWide(std::wstring(buffer, static_cast<std::size_t>(n - 1))) : std::string();
}

std::string SystemRegionalSettings::longTime(const DateTime& value) const {
    const SYSTEMTIME st = systemTimeOf(value);
    wchar_t buffer[128];
    const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128);
    return n > 0 ? fromWide(std::wstring(buffer, static_cast<std::size_t>(n - 1))) : std::string();
}

}  // namespace pellucid
