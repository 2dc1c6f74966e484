#pragma once

// Faults that the stand-in's "SQL Server" driver makes while a scope lasts: the file `faults` in the
// stand-in's ODBC folder (ODBCSYSINI), which the driver reads whenever a statement executes, on Linux and
// under Wine alike (server/README.md lists the faults). Set them while no statement runs. With `recordCalls`
// the driver writes down, in the file `calls` beside it, what a test observes of the program's calls.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace pellucid::testing {

struct DriverFaults {
    bool shortPieces = false;       // each SQLGetData piece of a text one character short of the room offered
    std::size_t failedRow = 0;      // the row of every result, from 1, marked as failed; 0 for none
    bool refuseMetadataId = false;  // SQL_ATTR_METADATA_ID refused (HYC00)
    bool datesAsText = false;       // timestamps described as nvarchar(27) and read as text
    bool recordCalls = false;       // the calls that driverCalls() reads are written down
    std::string holdStatement;      // a statement that begins so waits until releaseHeldStatement()
};

class DriverFaultsScope {
  public:
    explicit DriverFaultsScope(const DriverFaults& faults) : path_(pathOf()) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << "short_pieces=" << (faults.shortPieces ? 1 : 0) << "\n"
            << "failed_row=" << faults.failedRow << "\n"
            << "refuse_metadata_id=" << (faults.refuseMetadataId ? 1 : 0) << "\n"
            << "dates_as_text=" << (faults.datesAsText ? 1 : 0) << "\n"
            << "record_calls=" << (faults.recordCalls ? 1 : 0) << "\n"
            << "hold_statement=" << faults.holdStatement << "\n";
        std::remove(pathOf("calls").c_str());
        std::remove(pathOf("go").c_str());
    }
    ~DriverFaultsScope() {
        std::remove(path_.c_str());
        std::remove(pathOf("calls").c_str());
        std::remove(pathOf("go").c_str());
    }
    DriverFaultsScope(const DriverFaultsScope&) = delete;
    DriverFaultsScope& operator=(const DriverFaultsScope&) = delete;

    // A file of the stand-in's ODBC folder, as this process names it.
    static std::string pathOf(const std::string& name = "faults") {
        const char* folder = std::getenv("ODBCSYSINI");
        const std::string path = std::string(folder ? folder : ".") + "/" + name;
#ifdef _WIN32
        return "Z:" + path;  // Wine's drive for the host's root
#else
        return path;
#endif
    }

  private:
    std::string path_;
};

// Lets the statement that the driver holds (DriverFaults::holdStatement) go to the server.
inline void releaseHeldStatement() { std::ofstream(DriverFaultsScope::pathOf("go")).put('\n'); }

// The calls that the driver has written down while a DriverFaultsScope with `recordCalls` lasts, as they
// stand now (the driver's Faults.cpp lists the lines): one entry a line, what, the statement's handle and
// the statement's text.
struct DriverCall {
    std::string what;  // execute, executed, cancel, free
    std::string statement;
    std::string text;
};

inline std::vector<DriverCall> driverCalls() {
    std::vector<DriverCall> calls;
    std::ifstream in(DriverFaultsScope::pathOf("calls"), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        DriverCall call;
        const auto first = line.find(' ');
        call.what = line.substr(0, first);
        if (first != std::string::npos) {
            const auto second = line.find(' ', first + 1);
            call.statement =
                line.substr(first + 1, second == std::string::npos ? second : second - first - 1);
            if (second != std::string::npos) call.text = line.substr(second + 1);
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

}  // namespace pellucid::testing
