#pragma once

#include <string>

#include "core/DateTime.h"

namespace pellucid {

// The user's regional date and time formats.
class RegionalSettings {
  public:
    virtual ~RegionalSettings() = default;
    virtual std::string shortDate(const DateTime& value) const = 0;
    virtual std::string longTime(const DateTime& value) const = 0;
};

// The formats of the user's locale (Windows: the user's regional settings; elsewhere: LC_TIME).
class SystemRegionalSettings final : public RegionalSettings {
  public:
    SystemRegionalSettings();
    std::string shortDate(const DateTime& value) const override;
    std::string longTime(const DateTime& value) const override;
};

// The general date format: the short date, a blank and the long time; the time is left out at midnight.
std::string generalDate(const RegionalSettings& regional, const DateTime& value);

// The picture in which date pickers show a date: the user's short date with its parts as yyyy, MM and dd and
// its separators as they are, the year always whole; "yyyy-MM-dd" where the short date is no such pattern.
std::string datePickerFormat(const RegionalSettings& regional);

}  // namespace pellucid
