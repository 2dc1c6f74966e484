// Faults that a test asks the driver to make. One mechanism for the Linux tests and for Pellucid.exe under
// Wine alike: the file `faults` in the stand-in's ODBC folder (ODBCSYSINI), one `name=value` a line, read
// again whenever it changes; a statement keeps those in force when it was executed. No file: no faults.
//
//   short_pieces=1        each SQLGetData piece of a text comes one character short of the room offered
//   failed_row=N          the Nth row of every result (from 1) is marked as failed
//   refuse_metadata_id=1  SQL_ATTR_METADATA_ID is refused (HYC00)
//   dates_as_text=1       timestamp columns are described as nvarchar(27) and read as text

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "Driver.h"

namespace standin {

namespace {

Faults parse(const std::string& path) {
    Faults faults;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        const unsigned long number = std::strtoul(value.c_str(), nullptr, 10);
        if (name == "short_pieces")
            faults.shortPieces = number != 0;
        else if (name == "failed_row")
            faults.failedRow = number;
        else if (name == "refuse_metadata_id")
            faults.refuseMetadataId = number != 0;
        else if (name == "dates_as_text")
            faults.datesAsText = number != 0;
    }
    return faults;
}

}  // namespace

Faults currentFaults() {
    static std::mutex mutex;
    static Faults faults;
    static struct timespec seen = {0, 0};
    static off_t seenSize = -1;
    std::lock_guard<std::mutex> lock(mutex);
    const char* folder = std::getenv("ODBCSYSINI");
    if (!folder || !*folder) return faults = Faults{};
    const std::string path = std::string(folder) + "/faults";
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        seenSize = -1;
        return faults = Faults{};
    }
    if (info.st_mtim.tv_sec == seen.tv_sec && info.st_mtim.tv_nsec == seen.tv_nsec &&
        info.st_size == seenSize)
        return faults;
    seen = info.st_mtim;
    seenSize = info.st_size;
    return faults = parse(path);
}

}  // namespace standin
