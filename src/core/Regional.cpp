#include "core/Regional.h"

namespace pellucid {

std::string generalDate(const RegionalSettings& regional, const DateTime& value) {
    if (value.isMidnight()) return regional.shortDate(value);
    return regional.shortDate(value) + " " + regional.longTime(value);
}

}  // namespace pellucid
