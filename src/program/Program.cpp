#include "program/Program.h"

namespace pellucid {

WorkStationInfo& Program::gWorkStation() {
    if (!workStation_) workStation_ = std::make_unique<WorkStationInfo>(os.workstation);
    return *workStation_;
}

}  // namespace pellucid
