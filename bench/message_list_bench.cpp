// Times a full refill of the message list against whatever stand-in the environment names, e.g.
//   PELLUCID_STANDIN_DIR=build/standin-large server/standin start qrm large
//   PELLUCID_STANDIN_DIR=build/standin-large tests/with-standin.sh qrm build/bench/message_list_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Desktop.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "forms/Form.h"
#include "messages/MessageList.h"
#include "program/Program.h"
#include "platform/RegistryFile.h"

namespace {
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
}  // namespace

int main() {
    const char* family = std::getenv("PELLUCID_FAMILY");
    const bool quorum = family && std::string(family) == "qrm";
    CountingPerson person;
    NoDesktop desktop;
    NoLife life;
    NoWindows windows;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    const pellucid::RegistryFile registry = pellucid::RegistryFile::parse("");
    NoWorkstation workstation;
    const auto folder = std::filesystem::temp_directory_path() / "pellucid-bench";
    std::filesystem::create_directories(folder);
    pellucid::Program program(
        pellucid::Platform{person, desktop, life, windows, clock, regional, registry, workstation, {folder, "bench"}});
    program.gConnectionString = pellucid::kConnectionString;
    program.gServerVersion.bIsQRM = quorum;
    program.gServerVersion.iMajor = quorum ? 1 : 4;
    program.gLogFilePath = (folder / "bench.log").string();
    program.gLogFile.openForAppending(folder / "bench.log");

    pellucid::Grid grid(pellucid::messageListColumns());
    for (int run = 1; run <= 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        pellucid::RefreshMessageList(program, grid);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("refill %d: %ld messages in %.0f ms (%.2f ms a message), %d message boxes\n", run,
                    grid.RowCount() - 1, ms, ms / static_cast<double>(std::max(1L, grid.RowCount() - 1)),
                    person.messages);
    }
    return 0;
}
