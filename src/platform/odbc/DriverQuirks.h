#pragma once

// Ways in which the real server's ODBC driver behaves otherwise than the stand-in's, played by the layer on
// the stand-in so that tests take the paths the real driver needs. All are off in the program; a test turns
// one on for its own length with DriverQuirksScope.

#include <cstddef>

namespace pellucid::odbc {

struct DriverQuirks {
    // SQL_ATTR_METADATA_ID is refused (HYC00), as drivers that do not take catalog names as identifiers do.
    bool refuseMetadataId = false;
    // Date, time and timestamp columns are described as the legacy "SQL Server" driver describes a newer
    // server's date, time and datetime2 columns: as nvarchar, with the type name "nvarchar" and the longest
    // literal's length as their size (10, 16 for time(7), 27 for datetime2(7)); their cells come as text.
    bool datesAsText = false;
    // SQLGetData on a column bound for a block fetch is refused (07009), as by a driver without
    // SQL_GD_BOUND among its SQL_GETDATA_EXTENSIONS, the legacy driver among them.
    bool refuseGetDataOnBound = false;
    // Each piece of a long text comes one character short of the buffer offered, as from a driver that keeps
    // a surrogate pair whole rather than cut it at the buffer's end.
    bool shortPieces = false;
    // The row of every result, counted from 1, that the driver marks as failed (SQL_ROW_ERROR); 0 for none.
    std::size_t failedRow = 0;

    // The quirks in force; tests change them only while no statement runs.
    static DriverQuirks& current();
};

// Puts `quirks` in force until the scope ends.
class DriverQuirksScope {
  public:
    explicit DriverQuirksScope(const DriverQuirks& quirks) : saved_(DriverQuirks::current()) {
        DriverQuirks::current() = quirks;
    }
    ~DriverQuirksScope() { DriverQuirks::current() = saved_; }
    DriverQuirksScope(const DriverQuirksScope&) = delete;
    DriverQuirksScope& operator=(const DriverQuirksScope&) = delete;

  private:
    DriverQuirks saved_;
};

}  // namespace pellucid::odbc
