#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace pellucid {

class Program;

// This run's log file, open for appending. Every failure to open or write is swallowed: the program then
// runs on without a log.
class LogFile {
  public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void openForAppending(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // Appends the text (converted to the system's code page) and CR LF.
    void writeLine(const std::string& text);

  private:
    std::FILE* file_ = nullptr;
};

// Makes this run's log file path in the logs folder beside the program (creating the folder and clearing
// old files on the way), stores it in gLogFilePath and returns it.
std::string GenerateNewLogFileName(Program& program);
// Creates the log file afresh and writes the header.
void WriteLogHeader(Program& program, const std::string& path);
// Appends one line, with the date and time in front when asked; lets pending window events run.
void WriteLog(Program& program, const std::string& text, bool bAddTimestamp);
// Closes and reopens the log, so that everything written so far is on disk.
void ReopenLogFile(Program& program);
// Deletes every file in the logs folder last modified more than ten calendar days ago.
void DeleteOldLogFiles(Program& program);

}  // namespace pellucid
