#pragma once

// A program past start-up for the benchmarks: nobody at the screen (message boxes are counted, questions
// answered No), no desktop, the stand-in's registry and family taken from the environment (PELLUCID_HKLM,
// PELLUCID_FAMILY). Window events run through `eventsRun`, which a benchmark with a window sets. The program
// reaches its database through its own fixed connection string unless the benchmark gives it another (the
// driver's cost: the same program on psqlODBC directly).
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/DateTime.h"
#include "core/Desktop.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "forms/Form.h"
#include "platform/RegistryAPI.h"
#include "platform/WorkStationInfo.h"
#include "program/Program.h"

namespace bench {

class CountingPerson : public pellucid::Person {
  public:
    void showMessage(const std::string& text) override {
        ++messages;
        lastMessage = text;
    }
    bool askYesNo(const std::string&) override { return false; }
    std::string chooseFileToOpen(const pellucid::OpenFileRequest&) override { return ""; }
    void letEventsRun() override {
        ++eventRuns;
        if (eventsRun) eventsRun();
    }
    void setWaitPointer(bool on) override { waitPointer = on; }
    int messages = 0;
    std::string lastMessage;
    long eventRuns = 0;
    bool waitPointer = false;
    std::function<void()> eventsRun;
};

class NoDesktop : public pellucid::Desktop {
  public:
    bool openFile(const std::filesystem::path&) override { return false; }
    bool openFolder(const std::filesystem::path&) override { return false; }
    bool openAddress(const std::string&) override { return false; }
};

class NoLife : public pellucid::ProgramLife {
  public:
    void endProgram() override {}
    void post(std::function<void()>) override {}
};

class NoWindows : public pellucid::WindowService {
  public:
    void showModal(pellucid::Form&) override {}
    void showModeless(pellucid::Form&) override {}
};

inline bool onQuorum() {
    const char* family = std::getenv("PELLUCID_FAMILY");
    return family && std::string(family) == "qrm";
}

inline const char* familyName() { return onQuorum() ? "qrm" : "4x"; }

struct BenchProgram {
    explicit BenchProgram(const std::filesystem::path& folder,
                          const std::string& connectionString = pellucid::kConnectionString)
        : registry(pellucid::makeSystemRegistry()),
          workstation(pellucid::makeSystemWorkstationService()),
          program(pellucid::Platform{
              person, desktop, life, windows, clock, regional, *registry, *workstation, {folder, "bench"}}) {
        pellucid::ServerVersionInfo version;
        version.bIsQRM = onQuorum();
        version.iMajor = onQuorum() ? 1 : 4;
        program.startRun(pellucid::RunContext{connectionString, version, pellucid::DatabaseLimits{}});
        std::filesystem::create_directories(folder);
        program.gLogFilePath = (folder / "bench.log").string();
        program.gLogFile.openForAppending(folder / "bench.log");
    }

    CountingPerson person;
    NoDesktop desktop;
    NoLife life;
    NoWindows windows;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    std::unique_ptr<pellucid::Registry> registry;
    std::unique_ptr<pellucid::WorkstationService> workstation;
    pellucid::Program program;
};

}  // namespace bench
