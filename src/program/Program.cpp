#include "program/Program.h"

#include "core/Desktop.h"
#include "core/Failure.h"

namespace pellucid {

Program::Program(Platform outside)
    : platform(outside), eventsBefore_(letEventsRunWhileWaiting(&platform.person)) {}

Program::~Program() {
    // The person set before comes back, unless a later program's has replaced this one's meanwhile.
    Person* current = letEventsRunWhileWaiting(eventsBefore_);
    if (current != &platform.person) letEventsRunWhileWaiting(current);
}

void Program::endProgram() {
    // The cancels' moment is counted from the first end asked for: a second Exit, or the main window's
    // close that the front end's end brings, waits no longer.
    constexpr std::chrono::milliseconds kMomentForCancels{250};
    if (!cancelsDue_) cancelsDue_ = std::chrono::steady_clock::now() + kMomentForCancels;
    cancelRunningStatements(*cancelsDue_);
    if (endHolds_ > 0) {
        endAsked_ = true;
        return;
    }
    endAsked_ = false;
    if (ending_) return;
    ending_ = true;
    struct Ended {
        bool& ending;
        ~Ended() { ending = false; }
    } ended{ending_};
    platform.life.endProgram();
}

void Program::startRun(RunContext context) {
    if (running_) throw Failure(failure_number::kRunStarted, "The run has started already");
    context_ = std::move(context);
    setDatabaseLimits(context_.limits);
    running_ = true;
}

WorkStationInfo& Program::gWorkStation() {
    if (!workStation_) workStation_ = std::make_unique<WorkStationInfo>(platform.workstation);
    return *workStation_;
}

std::string auditAlias(Program& program) {
    WorkStationInfo& workStation = program.gWorkStation();
    return workStation.Domain() + "\\" + workStation.UserName();
}

}  // namespace pellucid
