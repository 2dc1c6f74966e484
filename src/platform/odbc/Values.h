#pragma once

// How database values cross the ODBC boundary: the C type each SQL type is read as, and parameters bound
// from Values.

#include <deque>
#include <optional>
#include <string>

#include "platform/Value.h"
#include "platform/odbc/Odbc.h"

namespace pellucid::odbc {

// What a column or parameter is read as. Integers of every width come back as int64, bit as bool, dates and
// timestamps as DateTime with the
// fraction dropped, times as DateTime on 1899-12-30, every other numeric as double, and everything else
// (text, GUIDs, binary) as UTF-8 text.
enum class Kind { Integer, Real, Bit, Timestamp, Time, Text };

Kind kindOf(SQLSMALLINT sqlType);
// Whether a column may hold dates as text: the legacy "SQL Server" driver describes a newer server's date,
// time, datetime2 and datetimeoffset columns as nvarchar (type name "nvarchar" too), as long as their
// longest literal: 10; 8 or 10 to 16; 19 or 21 to 27; 26 or 28 to 34.
bool mayHoldDatesAsText(SQLSMALLINT sqlType, SQLULEN size);
// The date or time that a text names in such a column of `size`: a literal of a type whose sizes include
// `size`, no longer than it: "2024-03-01" (10), "09:15:30.1234567" (a time on 1899-12-30), "2024-03-01
// 09:15:30.2500000", or that with an offset after it (" +01:00", kept as the local time it names); the
// fraction of a second is dropped. Nothing for text of any other form, length or range.
std::optional<DateTime> dateFromText(std::string_view text, SQLULEN size);
SQLSMALLINT cTypeOf(Kind kind);
// Bytes of one buffer element; `textChars` is the room for text, without its terminating NUL.
std::size_t elementSize(Kind kind, std::size_t textChars);
// The value in a buffer filled for `kind` (text: `indicator` bytes of UTF-16, within the buffer).
Value valueOf(Kind kind, const void* data, SQLLEN indicator);

SQL_TIMESTAMP_STRUCT timestampOf(const DateTime& value);

// Bound parameter values, kept alive until the statement has run.
class ParameterSet {
  public:
    // Binds `value` to marker `number` (from 1). `sqlType` 0 takes the SQL type from the value. Input/output
    // and output parameters read back as `outputKind` with room for `outputChars` characters of text.
    void bind(const Statement& statement, SQLUSMALLINT number, const Value& value, SQLSMALLINT sqlType = 0,
              SQLSMALLINT direction = SQL_PARAM_INPUT, Kind outputKind = Kind::Text,
              std::size_t outputChars = 0);
    // The value that marker `number` holds after execution.
    Value valueOf(SQLUSMALLINT number) const;

  private:
    struct Slot {
        Kind kind = Kind::Text;
        WideText text;
        std::int64_t integer = 0;
        double real = 0;
        unsigned char bit = 0;
        SQL_TIMESTAMP_STRUCT timestamp{};
        SQL_TIME_STRUCT time{};
        SQLLEN indicator = 0;
        SQLUSMALLINT number = 0;
    };
    std::deque<Slot> slots_;  // a deque keeps the addresses bound to the driver
};

}  // namespace pellucid::odbc
