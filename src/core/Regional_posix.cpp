#include <locale.h>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/Regional.h"

namespace pellucid {

namespace {
struct UserTime {
    locale_t locale;
    bool plain;  // the C or POSIX locale, whose %x writes a two-digit year
};

// The user's LC_TIME formats, without touching the process-wide locale.
const UserTime& userTime() {
    static const UserTime user = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        if (!l) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
        const char* name = std::getenv("LC_ALL");
        if (!name || !*name) name = std::getenv("LC_TIME");
        if (!name || !*name) name = std::getenv("LANG");
        const std::string chosen = name ? name : "";
        return UserTime{l,
                        chosen.empty() || chosen == "C" || chosen == "POSIX" || chosen.rfind("C.", 0) == 0};
    }();
    return user;
}

std::string format(const char* pattern, const DateTime& value) {
    // Without regional settings dates are written in full and unambiguously, as 2024-03-01.
    if (userTime().plain) pattern = pattern[1] == 'x' ? "%Y-%m-%d" : "%H:%M:%S";
    const std::tm tm = toTm(value);
    char buffer[128];
    const std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, userTime().locale);
    return std::string(buffer, n);
}
}  // namespace

SystemRegionalSettings::SystemRegionalSettings() = default;

std::string SystemRegionalSettings::shortDate(const DateTime& value) const { return format("%x", value); }

std::string SystemRegionalSettings::longTime(const DateTime& value) const { return format("%X", value); }

}  // namespace pellucid
