#include "core/Regional.h"

#include <cctype>
#include <string>

namespace pellucid {

std::string generalDate(const RegionalSettings& regional, const DateTime& value) {
    if (value.isMidnight()) return regional.shortDate(value);
    return regional.shortDate(value) + " " + regional.longTime(value);
}

std::string datePickerFormat(const RegionalSettings& regional) {
    // A day whose parts cannot be mistaken for one another: 2033-11-22. The short date of it shows where the
    // user's regional settings put each part; a two-digit year is shown whole, so that it fits no wrong
    // century.
    constexpr const char* kFallback = "yyyy-MM-dd";
    std::string sample;
    try {
        sample = regional.shortDate(DateTime{2033, 11, 22});
    } catch (...) {
        return kFallback;
    }
    std::string picture;
    bool year = false;
    bool month = false;
    bool day = false;
    for (std::size_t i = 0; i < sample.size();) {
        auto at = [&](const char* digits) {
            return sample.compare(i, std::char_traits<char>::length(digits), digits) == 0;
        };
        if (!year && at("2033")) {
            picture += "yyyy";
            i += 4;
            year = true;
        } else if (!year && at("33")) {
            picture += "yyyy";
            i += 2;
            year = true;
        } else if (!month && at("11")) {
            picture += "MM";
            i += 2;
            month = true;
        } else if (!day && at("22")) {
            picture += "dd";
            i += 2;
            day = true;
        } else if (std::isalnum(static_cast<unsigned char>(sample[i]))) {
            return kFallback;  // a month or day name, or an era: the plain picture serves everyone
        } else {
            picture += sample[i++];
        }
    }
    return year && month && day ? picture : kFallback;
}

}  // namespace pellucid
