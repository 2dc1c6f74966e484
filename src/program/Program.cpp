#include "program/Program.h"

#include "core/Failure.h"

namespace pellucid {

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
