/*
 * Moves values between ODBC buffers and the program's Values, in both directions. For reading,
 * kindOf() picks a Kind from the SQL type, cTypeOf() and elementSize() describe the buffer for it,
 * and valueOf() decodes what the driver put there. For parameters, ParameterSet::bind() copies
 * each value into a slot whose address the driver keeps, and ParameterSet::valueOf() decodes that
 * slot after execution through the same valueOf(). Dates that arrive as text take a separate path,
 * where a column's size and the text's form must agree.
 */
#include "platform/odbc/Values.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/Text.h"

namespace pellucid::odbc {

// Date and time types are listed under both their ODBC 2 and ODBC 3 codes, since a driver may
// report either. Decimals become doubles, so digits beyond a double's precision are lost.
Kind kindOf(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return Kind::Integer;
        case SQL_BIT:
            return Kind::Bit;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return Kind::Real;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP:
        case SQL_DATE:
            return Kind::Timestamp;
        case SQL_TYPE_TIME:
        case SQL_TIME:
            return Kind::Time;
        default:
            return Kind::Text;
    }
}

namespace {

// Reads `digits` decimal digits at `at`, moving past them.
bool readNumber(std::string_view text, std::size_t& at, std::size_t digits, int& out) {
    // `at` moves only after every digit has been read, so a failure leaves it in place; `out` may
    // then hold part of the number.
    if (at + digits > text.size()) return false;
    out = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += digits;
    return true;
}

bool readMark(std::string_view text, std::size_t& at, char mark) {
    if (at >= text.size() || text[at] != mark) return false;
    ++at;
    return true;
}

// The fields are range-checked last, after the whole form has matched, so a second of 60 is
// refused.
bool readTime(std::string_view text, std::size_t& at, DateTime& out) {
    if (!readNumber(text, at, 2, out.hour) || !readMark(text, at, ':') ||
        !readNumber(text, at, 2, out.minute) || !readMark(text, at, ':') ||
        !readNumber(text, at, 2, out.second))
        return false;
    // The fraction's digits are skipped, not rounded: "09:15:30.95" stays at 30 seconds. A point
    // with no digit after it is refused.
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return false;
    }
    return out.hour < 24 && out.minute < 60 && out.second < 60;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The legacy driver's literal forms, and the column sizes that each is given in.
enum class Literal { Date, Time, DateTime2, DateTimeOffset };

// The sizes follow from the literals' lengths: "hh:mm:ss" is 8, and a point with 1 to 7 digits
// makes 10 to 16, so 9 cannot occur. A date and a space add 11, giving 19 and 21 to 27; an offset
// such as " +01:00" adds 7 more, giving 26 and 28 to 34.
bool sizeFits(Literal literal, SQLULEN size) {
    switch (literal) {
        case Literal::Date:
            return size == 10;
        case Literal::Time:
            return size == 8 || (size >= 10 && size <= 16);
        case Literal::DateTime2:
            return size == 19 || (size >= 21 && size <= 27);
        case Literal::DateTimeOffset:
            break;
    }
    return size == 26 || (size >= 28 && size <= 34);
}

// The date or time that `text` names and its literal's form.
std::optional<std::pair<Literal, DateTime>> readLiteral(std::string_view text) {
    // The time branch sets no date, so the header's 1899-12-30 rests on DateTime's own defaults.
    DateTime out;
    std::size_t at = 0;
    // A colon at index 2 marks a time; in a date that place holds the third digit of the year.
    if (text.size() > 2 && text[2] == ':') {
        if (!readTime(text, at, out) || at != text.size()) return std::nullopt;
        return std::pair{Literal::Time, out};
    }
    if (!readNumber(text, at, 4, out.year) || !readMark(text, at, '-') ||
        !readNumber(text, at, 2, out.month) || !readMark(text, at, '-') || !readNumber(text, at, 2, out.day))
        return std::nullopt;
    // The month's range is tested before daysIn() is called, which keeps its table index in
    // bounds.
    if (out.year < 1 || out.month < 1 || out.month > 12 || out.day < 1 ||
        out.day > daysIn(out.year, out.month))
        return std::nullopt;
    out.hour = out.minute = out.second = 0;
    if (at == text.size()) return std::pair{Literal::Date, out};
    if (!readMark(text, at, ' ') || !readTime(text, at, out)) return std::nullopt;
    if (at == text.size()) return std::pair{Literal::DateTime2, out};
    // datetimeoffset: " +01:00" or " -05:30" after the time.
    int hours = 0;
    int minutes = 0;
    if (!readMark(text, at, ' ') || at >= text.size() || (text[at] != '+' && text[at] != '-'))
        return std::nullopt;
    ++at;
    // The offset is checked for form and range and then discarded: "2024-03-01 09:15:30 +01:00"
    // gives 09:15:30.
    if (!readNumber(text, at, 2, hours) || !readMark(text, at, ':') || !readNumber(text, at, 2, minutes) ||
        at != text.size() || hours > 14 || minutes > 59)
        return std::nullopt;
    return std::pair{Literal::DateTimeOffset, out};
}

}  // namespace

// Judges the column alone. An ordinary nvarchar(10) column passes too, so each text must still go
// through dateFromText().
bool mayHoldDatesAsText(SQLSMALLINT sqlType, SQLULEN size) {
    return sqlType == SQL_WVARCHAR &&
           (sizeFits(Literal::Date, size) || sizeFits(Literal::Time, size) ||
            sizeFits(Literal::DateTime2, size) || sizeFits(Literal::DateTimeOffset, size));
}

// Some sizes fit two forms: 10 takes "2024-03-01" or "09:15:30.1", and 26 a datetime2 with six
// fraction digits or an offset literal with none. The form is therefore read from the text first
// and then held against the size; a bare date in a column of 27 gives nothing.
std::optional<DateTime> dateFromText(std::string_view text, SQLULEN size) {
    if (text.size() > size) return std::nullopt;
    const auto literal = readLiteral(text);
    if (!literal || !sizeFits(literal->first, size)) return std::nullopt;
    return literal->second;
}

// Must agree with elementSize() and valueOf() for each kind: a C type wider than the buffer
// element would let the driver write past it.
SQLSMALLINT cTypeOf(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return SQL_C_SBIGINT;
        case Kind::Real:
            return SQL_C_DOUBLE;
        case Kind::Bit:
            return SQL_C_BIT;
        case Kind::Timestamp:
            return SQL_C_TYPE_TIMESTAMP;
        case Kind::Time:
            return SQL_C_TYPE_TIME;
        case Kind::Text:
            break;
    }
    return SQL_C_WCHAR;
}

std::size_t elementSize(Kind kind, std::size_t textChars) {
    switch (kind) {
        case Kind::Integer:
            return sizeof(std::int64_t);
        case Kind::Real:
            return sizeof(double);
        case Kind::Bit:
            return sizeof(unsigned char);
        case Kind::Timestamp:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case Kind::Time:
            return sizeof(SQL_TIME_STRUCT);
        case Kind::Text:
            break;
    }
    // The extra element is for the terminating NUL: with a two-byte SQLWCHAR, 50 characters need
    // 102 bytes.
    return (textChars + 1) * sizeof(SQLWCHAR);
}

// The null test comes first, so `data` is not touched for a null. The copies through memcpy put no
// alignment demand on the buffer. For text the indicator must be a real byte count: SQL_NO_TOTAL
// is negative and would turn into a huge length, so callers resolve it beforehand.
Value valueOf(Kind kind, const void* data, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) return Null{};
    switch (kind) {
        case Kind::Integer: {
            std::int64_t v;
            std::memcpy(&v, data, sizeof v);
            return v;
        }
        case Kind::Real: {
            double v;
            std::memcpy(&v, data, sizeof v);
            return v;
        }
        case Kind::Bit:
            return *static_cast<const unsigned char*>(data) != 0;
        case Kind::Timestamp: {
            SQL_TIMESTAMP_STRUCT t;
            std::memcpy(&t, data, sizeof t);
            return DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
        }
        case Kind::Time: {
            SQL_TIME_STRUCT t;
            std::memcpy(&t, data, sizeof t);
            return DateTime{1899, 12, 30, t.hour, t.minute, t.second};
        }
        case Kind::Text:
            break;
    }
    return narrow(static_cast<const SQLWCHAR*>(data), static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
}

// The fraction stays zero from the initialiser, in keeping with the whole seconds of a DateTime.
// The casts do not check ranges.
SQL_TIMESTAMP_STRUCT timestampOf(const DateTime& value) {
    SQL_TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(value.year);
    t.month = static_cast<SQLUSMALLINT>(value.month);
    t.day = static_cast<SQLUSMALLINT>(value.day);
    t.hour = static_cast<SQLUSMALLINT>(value.hour);
    t.minute = static_cast<SQLUSMALLINT>(value.minute);
    t.second = static_cast<SQLUSMALLINT>(value.second);
    return t;
}

namespace {

// A DateTime always maps to Timestamp, so Kind::Time never comes from a value.
Kind naturalKind(const Value& value, Kind fallback) {
    struct Visitor {
        Kind fallback;
        Kind operator()(const Null&) const { return fallback; }
        Kind operator()(const std::string&) const { return Kind::Text; }
        Kind operator()(std::int64_t) const { return Kind::Integer; }
        Kind operator()(double) const { return Kind::Real; }
        Kind operator()(bool) const { return Kind::Bit; }
        Kind operator()(const DateTime&) const { return Kind::Timestamp; }
    };
    return std::visit(Visitor{fallback}, value);
}

// The reverse of kindOf(): each type returned here maps back to the same kind.
SQLSMALLINT sqlTypeOf(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return SQL_BIGINT;
        case Kind::Real:
            return SQL_DOUBLE;
        case Kind::Bit:
            return SQL_BIT;
        case Kind::Timestamp:
            return SQL_TYPE_TIMESTAMP;
        case Kind::Time:
            return SQL_TYPE_TIME;
        case Kind::Text:
            break;
    }
    return SQL_WVARCHAR;
}

}  // namespace

// The driver keeps pointers to the slot's data and indicator and reads them when the statement
// executes, so this set must outlive the execution and its slots must not move.
void ParameterSet::bind(const Statement& statement, SQLUSMALLINT number, const Value& value,
                        SQLSMALLINT sqlType, SQLSMALLINT direction, Kind outputKind,
                        std::size_t outputChars) {
    const bool output = direction != SQL_PARAM_INPUT;
    Slot& slot = slots_.emplace_back();
    slot.number = number;
    // A value that is not null decides the kind itself, even for an output parameter. For a null,
    // an output parameter takes outputKind, an input one the kind of its SQL type, or Text when
    // that is 0.
    slot.kind = isNull(value) ? (output         ? outputKind
                                 : sqlType != 0 ? kindOf(sqlType)
                                                : Kind::Text)
                              : naturalKind(value, Kind::Text);
    // Has to follow the choice above, which still tests sqlType for 0.
    if (sqlType == 0) sqlType = sqlTypeOf(slot.kind);

    void* data = nullptr;
    SQLLEN bufferBytes = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    slot.indicator = isNull(value) ? SQL_NULL_DATA : 0;
    switch (slot.kind) {
        case Kind::Integer:
            if (auto* v = std::get_if<std::int64_t>(&value)) slot.integer = *v;
            data = &slot.integer;
            // The largest int64 has 19 decimal digits; the 15 below is the number of decimal
            // digits a double holds reliably.
            columnSize = 19;
            break;
        case Kind::Real:
            if (auto* v = std::get_if<double>(&value)) slot.real = *v;
            data = &slot.real;
            columnSize = 15;
            break;
        case Kind::Bit:
            if (auto* v = std::get_if<bool>(&value)) slot.bit = *v ? 1 : 0;
            data = &slot.bit;
            columnSize = 1;
            break;
        case Kind::Timestamp:
            if (auto* v = std::get_if<DateTime>(&value)) slot.timestamp = timestampOf(*v);
            data = &slot.timestamp;
            // The length of "yyyy-mm-dd hh:mm:ss"; a time's 8 is that of "hh:mm:ss".
            columnSize = 19;
            break;
        // Reached only for a null, so there is nothing to copy; the slot serves as the buffer for
        // an output.
        case Kind::Time:
            data = &slot.time;
            columnSize = 8;
            break;
        case Kind::Text: {
            std::string text;
            if (auto* v = std::get_if<std::string>(&value)) text = *v;
            slot.text = wide(text);
            // Leaves out the terminator that ends the wide text.
            const std::size_t chars = slot.text.size() - 1;
            // Makes room for the output without cutting the input: 3 characters with outputChars
            // 50 give 51 elements, while the indicator still counts only the 3. The resize must
            // come before data() is taken, as it may move the buffer.
            if (output) slot.text.resize(std::max(chars, outputChars) + 1, 0);
            if (!isNull(value)) slot.indicator = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
            data = slot.text.data();
            bufferBytes = static_cast<SQLLEN>(slot.text.size() * sizeof(SQLWCHAR));
            // At least 1, because drivers may reject a size of 0 for an empty string.
            columnSize = std::max<std::size_t>(output ? slot.text.size() - 1 : chars, 1);
            break;
        }
    }
    statement.check(SQLBindParameter(statement.handle(), number, direction, cTypeOf(slot.kind), sqlType,
                                     columnSize, digits, data, bufferBytes, &slot.indicator));
}

Value ParameterSet::valueOf(SQLUSMALLINT number) const {
    for (const Slot& slot : slots_) {
        if (slot.number != number) continue;
        switch (slot.kind) {
            case Kind::Integer:
                // The qualifier is needed because the member function hides the free one of the
                // same name.
                return odbc::valueOf(slot.kind, &slot.integer, slot.indicator);
            case Kind::Real:
                return odbc::valueOf(slot.kind, &slot.real, slot.indicator);
            case Kind::Bit:
                return odbc::valueOf(slot.kind, &slot.bit, slot.indicator);
            case Kind::Timestamp:
                return odbc::valueOf(slot.kind, &slot.timestamp, slot.indicator);
            case Kind::Time:
                return odbc::valueOf(slot.kind, &slot.time, slot.indicator);
            case Kind::Text: {
                const auto room = static_cast<SQLLEN>((slot.text.size() - 1) * sizeof(SQLWCHAR));
                // After truncation the driver reports the full length, which can exceed the
                // buffer: with room for 100 bytes, a reported 240 is cut to 100. SQL_NO_TOTAL is
                // negative, so it would slip through the minimum and gets its own case.
                const SQLLEN length = slot.indicator == SQL_NULL_DATA  ? SQL_NULL_DATA
                                      : slot.indicator == SQL_NO_TOTAL ? room
                                                                       : std::min(slot.indicator, room);
                return odbc::valueOf(slot.kind, slot.text.data(), length);
            }
        }
    }
    // A number that was never bound reads as null, just like a bound null.
    return Null{};
}

}  // namespace pellucid::odbc
