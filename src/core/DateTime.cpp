/*
 * Converts between calendar fields, day and second counts from 1970, and the C library's std::tm.
 * Day numbers are the common ground: the second count and the weekday both build on them. The
 * system clock reads its time through the same std::tm conversion.
 */
#include "core/DateTime.h"

#include <chrono>
#include <ctime>

#include "core/Failure.h"

namespace pellucid {

namespace {
// Howard Hinnant's days-from-civil, the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of its year; January and
    // February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, era 4 gives 584388 and doe is 135080; their sum is 719468, so the result is
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Rounds down where C++ division rounds towards zero: -1 by 86400 gives -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
}  // namespace

std::int64_t DateTime::dayNumber() const {
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::int64_t DateTime::secondsSince1970() const {
    return dayNumber() * 86400 + hour * 3600 + minute * 60 + second;
}

DateTime DateTime::fromSecondsSince1970(std::int64_t seconds) {
    const std::chrono::sys_days days{std::chrono::days{floorDiv(seconds, 86400)}};
    // Stays within 0 to 86399 even before 1970: -1 second gives day -1 and rest 86399, hence
    // 1969-12-31 23:59:59.
    const std::int64_t rest = seconds - floorDiv(seconds, 86400) * 86400;
    const std::chrono::year_month_day ymd{days};
    DateTime result;
    result.year = static_cast<int>(ymd.year());
    result.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    result.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    result.hour = static_cast<int>(rest / 3600);
    result.minute = static_cast<int>(rest / 60 % 60);
    result.second = static_cast<int>(rest % 60);
    return result;
}

std::tm toTm(const DateTime& value) {
    std::tm tm{};
    tm.tm_year = value.year - 1900;
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    // The remainder can be as low as -6, so 11 is added before the second modulo: day 0 gives 4,
    // day -1 gives 3.
    tm.tm_wday = static_cast<int>(((value.dayNumber() % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_isdst = -1;
    return tm;
}

DateTime fromTm(const std::tm& value) {
    return DateTime{value.tm_year + 1900, value.tm_mon + 1, value.tm_mday,
                    value.tm_hour,        value.tm_min,     value.tm_sec};
}

DateTime localTimeOf(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    const bool ok = localtime_s(&local, &moment) == 0;
#else
    const bool ok = localtime_r(&moment, &local) != nullptr;
#endif
    if (!ok) throw Failure(failure_number::kInvalidArgument, "Invalid time");
    return fromTm(local);
}

DateTime SystemClock::now() const { return localTimeOf(std::time(nullptr)); }

std::string twoDigits(int value) {
    // Keeps the last two digits in range for negative values too: 123 gives "23", -5 gives "95".
    const int v = ((value % 100) + 100) % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

}  // namespace pellucid
