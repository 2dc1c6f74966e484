#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/DateTime.h"

namespace pellucid {

class RegionalSettings;

// A database value: null, text (identifiers are read as text), a whole number, a real number, a yes/no
// value or a date and time.
struct Null {
    bool operator==(const Null&) const = default;
};
using Value = std::variant<Null, std::string, std::int64_t, double, bool, DateTime>;

inline bool isNull(const Value& value) { return std::holds_alternative<Null>(value); }

// The value as text, as a cell or a message shows it: whole numbers in decimal, dates in the general date
// format. Null has no text: Failure 94 "Invalid use of Null".
std::string textOf(const Value& value, const RegionalSettings& regional);

}  // namespace pellucid
