#include <clocale>
#include <ctime>
#include <locale.h>

#include "core/Regional.h"

namespace pellucid {

namespace {
std::tm toTm(const DateTime& value) {
    std::tm tm{};
    tm.tm_year = value.year - 1900;
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    tm.tm_wday = static_cast<int>(((value.dayNumber() % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return tm;
}

// The user's LC_TIME formats, without touching the process-wide locale.
std::string format(const char* pattern, const DateTime& value) {
    static const locale_t userTime = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    const std::tm tm = toTm(value);
    char buffer[128];
    const std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, userTime);
    return std::string(buffer, n);
}
}  // namespace

SystemRegionalSettings::SystemRegionalSettings() = default;

std::string SystemRegionalSettings::shortDate(const DateTime& value) const { return format("%x", value); }

std::string SystemRegionalSettings::longTime(const DateTime& value) const { return format("%X", value); }

}  // namespace pellucid
