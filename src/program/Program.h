#pragma once

#include <memory>
#include <string>

#include "forms/CommandGate.h"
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

// The program-wide state: written once at start, then only read.
class Program {
  public:
    explicit Program(Platform platform) : os(platform) {}

    Platform os;
    std::string gConnectionString;
    ServerVersionInfo gServerVersion;
    std::string gLogFilePath;
    LogFile gLogFile;
    // One command at a time, for every window of the run.
    CommandGate gate;

    // Who runs the program; asked of the workstation service at first use.
    WorkStationInfo& gWorkStation();

  private:
    std::unique_ptr<WorkStationInfo> workStation_;
};

// The connection string of every query and procedure call of the run.
inline constexpr const char* kConnectionString = "Driver={SQL Server};server=;database=HalvoDb";

}  // namespace pellucid
