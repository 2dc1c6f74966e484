#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <string>

namespace pellucid {

// A local date and time to the second, as the program shows, logs and stores them.
struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DateTime&) const = default;

    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0; }
    // Days since 1970-01-01 of the date part (negative before it).
    std::int64_t dayNumber() const;
    // Seconds since 1970-01-01 00:00:00, both ends read as the same local clock.
    std::int64_t secondsSince1970() const;
    static DateTime fromSecondsSince1970(std::int64_t seconds);
};

// The C library's broken-down local time, both ways (the weekday is filled in; daylight saving is left to
// the library).
std::tm toTm(const DateTime& value);
DateTime fromTm(const std::tm& value);
// The local time of a moment, as the system's time zone gives it.
DateTime localTimeOf(std::time_t moment);

// The clock the core reads the present from; tests give a fixed one.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

// The computer's own local clock.
class SystemClock final : public Clock {
  public:
    DateTime now() const override;
};

// Two-digit fields, as in "yymmdd_hh_mm_ss".
std::string twoDigits(int value);

}  // namespace pellucid
