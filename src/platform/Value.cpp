/*
 * Turns a database value into text by dispatching on the type the variant holds; only dates need
 * the regional settings, and Null ends in a Failure.
 */
#include "platform/Value.h"

#include <cstdio>

#include "core/Failure.h"
#include "core/Regional.h"

namespace pellucid {

std::string textOf(const Value& value, const RegionalSettings& regional) {
    struct Visitor {
        const RegionalSettings& regional;
        std::string operator()(const Null&) const {
            throw Failure(failure_number::kInvalidUseOfNull, "Invalid use of Null");
        }
        std::string operator()(const std::string& text) const { return text; }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const {
            char buffer[32];
            // At most 15 significant digits, without trailing zeros: 2.0 gives "2" and 0.1 gives
            // "0.1". Even -1.23456789012345e-300 takes 22 characters, so the buffer is long
            // enough.
            std::snprintf(buffer, sizeof buffer, "%.15g", number);
            return buffer;
        }
        std::string operator()(bool flag) const { return flag ? "True" : "False"; }
        std::string operator()(const DateTime& date) const { return generalDate(regional, date); }
    };
    return std::visit(Visitor{regional}, value);
}

}  // namespace pellucid
