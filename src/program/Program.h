#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "forms/CommandGate.h"
#include "platform/Database.h"
#include "platform/WorkStationInfo.h"
#include "program/HalvoVersion.h"
#include "program/ProgramFile.h"
#include "program/RunLog.h"

namespace pellucid {

class Clock;
class Desktop;
class Person;
class ProgramLife;
class WindowService;
class RegionalSettings;
class Registry;

// The outside world as the core reaches it. The window layer gives the real ones; tests give their own.
struct Platform {
    Person& person;
    Desktop& desktop;
    ProgramLife& life;
    WindowService& windows;
    const Clock& clock;
    const RegionalSettings& regional;
    const Registry& registry;
    const WorkstationService& workstation;
    ProgramFile programFile;
};

// What start-up finds out about the server, fixed for the rest of the run.
struct RunContext {
    std::string gConnectionString;
    ServerVersionInfo gServerVersion;
    // How long the run's logins and statements may take; the program keeps the usual limits, a test may
    // shorten them.
    DatabaseLimits limits;
};

// The program-wide state: the outside world, the run's context (fixed once by start-up, then only read), the
// run log and the command gate.
class Program {
    RunContext context_;  // first: the references below are bound to it

  public:
    // The window's events run through the person while the server is waited on (letEventsRunWhileWaiting),
    // on the thread that makes the program.
    explicit Program(Platform outside);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Platform platform;
    const std::string& gConnectionString = context_.gConnectionString;
    const ServerVersionInfo& gServerVersion = context_.gServerVersion;

    // Start-up fixes the run's context, once; any later call is refused with a Failure.
    void startRun(RunContext context);
    bool isRunning() const { return running_; }

    // The run log.
    std::string gLogFilePath;
    LogFile gLogFile;
    // One command at a time, for every window of the run.
    CommandGate gate;

    // Who runs the program; asked of the workstation service at first use.
    WorkStationInfo& gWorkStation();

    // Ends the program at once (Exit, the main window's close box): the statements that run are cancelled
    // first, without waiting on the server; the cancels get one short moment to go out, once for the whole
    // run however often the end is asked for. While an EndHold lives the end waits for it, so that a pair
    // of changes that belong together (a row and its voice file) is finished first.
    void endProgram();
    class EndHold {
      public:
        explicit EndHold(Program& program) : program_(program) { ++program_.endHolds_; }
        ~EndHold() {
            if (--program_.endHolds_ != 0 || !program_.endAsked_) return;
            try {
                program_.endProgram();
            } catch (...) {
                // Ending cannot fail in a way that could be told here; the program's own end is due anyway.
            }
        }
        EndHold(const EndHold&) = delete;
        EndHold& operator=(const EndHold&) = delete;

      private:
        Program& program_;
    };

  private:
    bool running_ = false;
    Person* eventsBefore_;  // whose events ran while the server was waited on before this program
    int endHolds_ = 0;
    bool endAsked_ = false;
    bool ending_ = false;  // inside the front end's end, which may close the main window and so ask again
    std::optional<std::chrono::steady_clock::time_point> cancelsDue_;
    std::unique_ptr<WorkStationInfo> workStation_;
};

// Who makes a change, as the newer family's procedures record it and the run log names the user: the
// workstation's domain, a backslash and the user's name, asked afresh each time.
std::string auditAlias(Program& program);
// The program's name in the newer family's audit.
inline const std::string kAuditComponent{"Pellucid"};

// The connection string of every query and procedure call of the run.
inline constexpr const char* kConnectionString = "Driver={SQL Server};server=;database=HalvoDb";

}  // namespace pellucid
