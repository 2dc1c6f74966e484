#pragma once

#include "core/DateTime.h"
#include "core/Regional.h"

namespace pellucid::testing {

// A clock that says what the test tells it.
class FixedClock : public Clock {
  public:
    explicit FixedClock(DateTime start = {2011, 3, 10, 0, 41, 43}) : at(start) {}
    DateTime now() const override { return at; }
    DateTime at;
};

// Regional formats fixed for tests: d/m/yyyy and hh:mm:ss.
class FixedRegional : public RegionalSettings {
  public:
    std::string shortDate(const DateTime& v) const override {
        return std::to_string(v.day) + "/" + std::to_string(v.month) + "/" + std::to_string(v.year);
    }
    std::string longTime(const DateTime& v) const override {
        return twoDigits(v.hour) + ":" + twoDigits(v.minute) + ":" + twoDigits(v.second);
    }
};

}  // namespace pellucid::testing
