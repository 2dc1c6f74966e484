/*
 * Names, opens and writes the run's text log, and clears old logs away. GenerateNewLogFileName
 * comes first, since it makes the folder and sets gLogFilePath; WriteLogHeader then opens the
 * file, and later WriteLog calls go through the same gLogFile. ReopenLogFile opens gLogFilePath
 * again, so the header has to be given that same path. Writing is best effort: its steps run under
 * silent handlers, and with no open file a line is dropped.
 */
#include "program/RunLog.h"

#include <system_error>
#include <vector>

#include "BuildInfo.h"
#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "core/Text.h"
#include "program/Program.h"

namespace pellucid {

namespace {
const std::string kRule(64, '=');
constexpr int kDaysKept = 10;

std::string fileStamp(const DateTime& t) {
    return twoDigits(t.year) + twoDigits(t.month) + twoDigits(t.day) + "_" + twoDigits(t.hour) + "_" +
           twoDigits(t.minute) + "_" + twoDigits(t.second);
}
}  // namespace

LogFile::~LogFile() { close(); }

void LogFile::openForAppending(const std::filesystem::path& path) {
    close();
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"ab");
#else
    file_ = std::fopen(path.c_str(), "ab");
#endif
}

// Nulling the pointer makes a second close harmless; openForAppending and the destructor both call
// this whatever the state.
void LogFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void LogFile::writeLine(const std::string& text) {
    if (!file_) return;
    // The file is opened in binary mode, so CR LF is spelt out here; in text mode Windows would
    // write CR CR LF.
    const std::string line = toSystemAnsi(text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file_);
}

std::string GenerateNewLogFileName(Program& program) {
    auto handler = FailureHandler::errorColonBox(
        program.platform.person, ProcedureName::ofModule("GenerateNewLogFileName", "modCommon"));
    const std::filesystem::path folder = program.platform.programFile.logFolder();
    std::string stamp;
    handler.step([&] { stamp = fileStamp(program.platform.clock.now()); });
    const std::string fileName = program.platform.programFile.name + "_Log_" + stamp + ".TXT";
    handler.step([&] {
        std::error_code code;
        const bool exists = std::filesystem::is_directory(folder, code);
        // create_directory also returns false, without an error, when the folder has appeared
        // meanwhile, so only a set code counts as failure.
        if (!exists && !std::filesystem::create_directory(folder, code) && code)
            throw Failure(failure_number::kPathNotFound, "Path not found: " + utf8Of(folder));
    });
    handler.step([&] { DeleteOldLogFiles(program); });
    program.gLogFilePath = utf8Of(folder / pathFromUtf8(fileName));
    return program.gLogFilePath;
}

void WriteLogHeader(Program& program, const std::string& path) {
    auto handler = FailureHandler::silent();
    const std::filesystem::path file = pathFromUtf8(path);
    // Opening appends, so a file left under the same name has to go first, or the header would
    // land after its old lines.
    handler.step([&] {
        if (std::filesystem::exists(file)) deleteFileForced(file);
    });
    handler.step([&] { program.gLogFile.openForAppending(file); });
    // WriteLog itself never fails; the clock's date and the workstation may.
    WriteLog(program, kRule, false);
    WriteLog(program,
             "Running " + program.platform.programFile.name + ", version " + std::to_string(build::kMajor) +
                 "." + std::to_string(build::kMinor) + "." + std::to_string(build::kRevision) + "\r\n",
             false);
    WriteLog(program, "Local Halvo version=" + program.gServerVersion.strVersion, false);
    handler.step([&] {
        WriteLog(program,
                 "Local time=" + generalDate(program.platform.regional, program.platform.clock.now()), false);
    });
    handler.step([&] { WriteLog(program, "Logged in user = " + auditAlias(program), false); });
    WriteLog(program, kRule + "\r\n", false);
}

void WriteLog(Program& program, const std::string& text, bool bAddTimestamp) {
    auto handler = FailureHandler::silent();
    // Set before the step, so that a failing clock costs the timestamp and not the line.
    std::string line = text;
    handler.step([&] {
        if (bAddTimestamp)
            line = generalDate(program.platform.regional, program.platform.clock.now()) + ": " + text;
    });
    handler.step([&] { program.gLogFile.writeLine(line); });
    // Event handlers can run inside this call, so callers must expect program state to change
    // across a WriteLog.
    handler.step([&] { program.platform.person.letEventsRun(); });
}

void ReopenLogFile(Program& program) {
    auto handler = FailureHandler::silent();
    handler.step([&] { program.gLogFile.close(); });
    handler.step([&] { program.gLogFile.openForAppending(pathFromUtf8(program.gLogFilePath)); });
}

void DeleteOldLogFiles(Program& program) {
    auto handler = FailureHandler::silent();
    const std::filesystem::path folder = program.platform.programFile.logFolder();
    std::error_code code;
    if (!std::filesystem::is_directory(folder, code)) return;
    const std::int64_t today = program.platform.clock.now().dayNumber();
    // Paths are gathered first, so that no file is deleted while the folder is being walked.
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        std::error_code kind;
        if (!it->is_directory(kind)) files.push_back(it->path());
    }
    for (const auto& file : files) {
        // One step per file lets the others be tried when one cannot be deleted. A file last
        // written on the 1st stays on the 11th (10 > 10 is false) and goes on the 12th.
        handler.step([&] {
            // Calendar days, not 24-hour periods: midnights passed since the file was last written.
            if (today - lastModifiedLocal(file).dayNumber() > kDaysKept) deleteFileForced(file);
        });
    }
}

}  // namespace pellucid
