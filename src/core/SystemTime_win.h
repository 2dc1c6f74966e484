#pragma once

// Windows only: dates as the system's calls take them.

#include <windows.h>

#include "core/DateTime.h"

namespace pellucid {

inline SYSTEMTIME systemTimeOf(const DateTime& value) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(value.year);
    time.wMonth = static_cast<WORD>(value.month);
    time.wDay = static_cast<WORD>(value.day);
    time.wHour = static_cast<WORD>(value.hour);
    time.wMinute = static_cast<WORD>(value.minute);
    time.wSecond = static_cast<WORD>(value.second);
    return time;
}

}  // namespace pellucid
