#pragma once

// Faults that the stand-in's "SQL Server" driver makes while a scope lasts: the file `faults` in the
// stand-in's ODBC folder (ODBCSYSINI), which the driver reads whenever a statement executes, on Linux and
// under Wine alike (server/README.md lists the faults). Set them while no statement runs.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace pellucid::testing {

struct DriverFaults {
    bool shortPieces = false;       // each SQLGetData piece of a text one character short of the room offered
    std::size_t failedRow = 0;      // the row of every result, from 1, marked as failed; 0 for none
    bool refuseMetadataId = false;  // SQL_ATTR_METADATA_ID refused (HYC00)
    bool datesAsText = false;       // timestamps described as nvarchar(27) and read as text
};

class DriverFaultsScope {
  public:
    explicit DriverFaultsScope(const DriverFaults& faults) : path_(pathOf()) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << "short_pieces=" << (faults.shortPieces ? 1 : 0) << "\n"
            << "failed_row=" << faults.failedRow << "\n"
            << "refuse_metadata_id=" << (faults.refuseMetadataId ? 1 : 0) << "\n"
            << "dates_as_text=" << (faults.datesAsText ? 1 : 0) << "\n";
    }
    ~DriverFaultsScope() { std::remove(path_.c_str()); }
    DriverFaultsScope(const DriverFaultsScope&) = delete;
    DriverFaultsScope& operator=(const DriverFaultsScope&) = delete;

  private:
    static std::string pathOf() {
        const char* folder = std::getenv("ODBCSYSINI");
        const std::string path = std::string(folder ? folder : ".") + "/faults";
#ifdef _WIN32
        return "Z:" + path;  // Wine's drive for the host's root
#else
        return path;
#endif
    }

    std::string path_;
};

}  // namespace pellucid::testing
