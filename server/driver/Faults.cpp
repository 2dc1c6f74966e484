// Faults that a test asks the driver to make. One mechanism for the Linux tests and for Pellucid.exe under
// Wine alike: the file `faults` in the stand-in's ODBC folder (ODBCSYSINI), one `name=value` a line, read
// again whenever it changes; a statement keeps those in force when it was executed. No file: no faults.
//
//   short_pieces=1        each SQLGetData piece of a text comes one character short of the room offered
//   failed_row=N          the Nth row of every result (from 1) is marked as failed
//   refuse_metadata_id=1  SQL_ATTR_METADATA_ID is refused (HYC00)
//   dates_as_text=1       timestamp columns are described as nvarchar(27) and read as text
//   record_calls=1        the calls that a test observes are written, one a line, at the end of the file
//                         `calls` beside `faults` (the test removes it):
//                           execute H TEXT   a statement H is executed (SQLExecDirect, SQLExecute), its text
//                                            on one line
//                           executed H       the execution returned to the caller
//                           cancel H         SQLCancel on the statement H
//                           free H           the statement H has been freed
//                         H is the statement handle as the driver sees it, in hexadecimal.
//   hold_statement=TEXT   a statement whose text begins with TEXT waits, before it goes to the server,
//                         until the file `go` appears beside `faults` (which the driver then removes), for at
//                         most a minute: a test then knows that the statement has not ended yet

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
        else if (name == "record_calls")
            faults.recordCalls = number != 0;
        else if (name == "hold_statement")
            faults.holdStatement = value;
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

void recordCall(const char* what, const void* handle, const std::string& text) {
    if (!currentFaults().recordCalls) return;
    const char* folder = std::getenv("ODBCSYSINI");
    if (!folder || !*folder) return;
    char name[32];
    std::snprintf(name, sizeof name, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(handle)));
    std::string line = std::string(what) + " " + name;
    if (!text.empty()) line += " " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    // One write of a whole line on a file opened for appending: lines from several threads never mix.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    const int file = open((std::string(folder) + "/calls").c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (file < 0) return;
    [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
    close(file);
}

void holdIfAsked(const std::string& sql) {
    const Faults faults = currentFaults();
    if (faults.holdStatement.empty() || sql.rfind(faults.holdStatement, 0) != 0) return;
    const char* folder = std::getenv("ODBCSYSINI");
    if (!folder || !*folder) return;
    const std::string go = std::string(folder) + "/go";
    for (int i = 0; i < 6000; ++i) {
        if (std::remove(go.c_str()) == 0) return;
        usleep(10000);
    }
}

}  // namespace standin
