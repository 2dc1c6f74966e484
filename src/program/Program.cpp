#include "program/Program.h"

#include "core/Desktop.h"
#include "core/Failure.h"

namespace pellucid {

Program::Program(Platform platform) : os(platform), eventsBefore_(letEventsRunWhileWaiting(&os.person)) {}

Program::~Program() {
    // The person set before comes back, unless a later program's has replaced this one's meanwhile.
    Person* current = letEventsRunWhileWaiting(eventsBefore_);
    if (current != &os.person) letEventsRunWhileWaiting(current);
}

void Program::endProgram() {
    cancelRunningStatements();
    if (endHolds_ > 0) {
        endAsked_ = true;
        return;
    }
    endAsked_ = false;
    os.life.endProgram();
}

void Program::startRun(RunContext context) {
    if (running_) throw Failure(failure_number::kRunStarted, "The run has started already");
    context_ = std::move(context);
    setDatabaseLimits(context_.limits);
    running_ = true;
}

WorkStationInfo& Program::gWorkStation() {
    if (!workStation_) workStation_ = std::make_unique<WorkStationInfo>(os.workstation);
    return *workStation_;
}

}  // namespace pellucid
