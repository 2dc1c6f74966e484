#include <windows.h>

#include "core/Regional.h"
#include "core/Text.h"

namespace pellucid {

namespace {
SYSTEMTIME toSystemTime(const DateTime& value) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(value.year);
    st.wMonth = static_cast<WORD>(value.month);
    st.wDay = static_cast<WORD>(value.day);
    st.wHour = static_cast<WORD>(value.hour);
    st.wMinute = static_cast<WORD>(value.minute);
    st.wSecond = static_cast<WORD>(value.second);
    return st;
}
}  // namespace

SystemRegionalSettings::SystemRegionalSettings() = default;

std::string SystemRegionalSettings::shortDate(const DateTime& value) const {
    const SYSTEMTIME st = toSystemTime(value);
    wchar_t buffer[128];
    const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128);
    return n > 0 ? fromWide(std::wstring(buffer, static_cast<std::size_t>(n - 1))) : std::string();
}

std::string SystemRegionalSettings::longTime(const DateTime& value) const {
    const SYSTEMTIME st = toSystemTime(value);
    wchar_t buffer[128];
    const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 128);
    return n > 0 ? fromWide(std::wstring(buffer, static_cast<std::size_t>(n - 1))) : std::string();
}

}  // namespace pellucid
