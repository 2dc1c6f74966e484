#pragma once

// A program past start-up for the benchmarks: nobody at the screen, no desktop, the stand-in's family taken
// from PELLUCID_FAMILY.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/DateTime.h"
#include "core/Desktop.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "forms/Form.h"
#include "platform/RegistryFile.h"
#include "program/Program.h"

namespace bench {

class CountingPerson : public pellucid::Person {
  public:
    void showMessage(const std::string&) override { ++messages; }
    bool askYesNo(const std::string&) override { return false; }
    std::string chooseFileToOpen(const pellucid::OpenFileRequest&) override { return ""; }
    void letEventsRun() override {}
    void setWaitPointer(bool) override {}
    int messages = 0;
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
};

class NoWindows : public pellucid::WindowService {
  public:
    void showModal(pellucid::Form&) override {}
    void showModeless(pellucid::Form&) override {}
};

class NoWorkstation : public pellucid::WorkstationService {
  public:
    bool isNtPlatform() const override { return false; }
    std::optional<std::string> langroup() const override { return {}; }
    std::optional<std::string> userName() const override { return {}; }
};

inline bool onQuorum() {
    const char* family = std::getenv("PELLUCID_FAMILY");
    return family && std::string(family) == "qrm";
}

struct BenchProgram {
    explicit BenchProgram(const std::filesystem::path& folder)
        : program(pellucid::Platform{
              person, desktop, life, windows, clock, regional, registry, workstation, {folder, "bench"}}) {
        pellucid::ServerVersionInfo version;
        version.bIsQRM = onQuorum();
        version.iMajor = onQuorum() ? 1 : 4;
        program.startRun(pellucid::RunContext{pellucid::kConnectionString, version});
    }

    CountingPerson person;
    NoDesktop desktop;
    NoLife life;
    NoWindows windows;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    pellucid::RegistryFile registry = pellucid::RegistryFile::parse("");
    NoWorkstation workstation;
    pellucid::Program program;
};

}  // namespace bench
