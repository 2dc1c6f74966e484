#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Desktop.h"
#include "core/Files.h"
#include "forms/Form.h"
#include "platform/RegistryFile.h"
#include "program/Program.h"
#include "support/FakePerson.h"
#include "support/FixedClock.h"

namespace pellucid::testing {

// Records what would have been opened or ended; the tests never start another program.
class FakeDesktop : public Desktop {
  public:
    bool openFile(const std::filesystem::path& file) override {
        openedFiles.push_back(file);
        return true;
    }
    bool openFolder(const std::filesystem::path& folder) override {
        openedFolders.push_back(folder);
        return folderOpens;
    }
    bool openAddress(const std::string& address) override {
        openedAddresses.push_back(address);
        return true;
    }

    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<std::string> openedAddresses;
    bool folderOpens = true;
};

class FakeLife : public ProgramLife {
  public:
    void endProgram() override { ++ended; }
    // Posted tasks wait for runPosted(), which the test calls as the window's thread would.
    void post(std::function<void()> task) override {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(task));
    }
    // Runs the tasks posted so far; how many ran.
    std::size_t runPosted() {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks.swap(posted_);
        }
        for (auto& task : tasks) task();
        return tasks.size();
    }
    int ended = 0;

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

// Shows forms to a test through the window service's own steps: a form shown modally is handed to the test's
// answer for its name (which plays the person and closes it), and closed by its close box if the answer left
// it open.
class FakeWindows : public WindowService {
  public:
    void showModal(Form& form) override {
        showForm(form, Showing::Modal, [&] {
            shownModal.push_back(form.name());
            if (const auto answer = answers.find(form.name()); answer != answers.end()) answer->second(form);
            if (form.isShown()) form.closeBox();
        });
    }
    void showModeless(Form& form) override {
        showForm(form, Showing::Modeless, [&] { shownModeless.push_back(form.name()); });
    }

    std::map<std::string, std::function<void(Form&)>> answers;
    std::vector<std::string> shownModal;
    std::vector<std::string> shownModeless;
};

// A workstation service whose answers the test chooses.
class FixedWorkstation : public WorkstationService {
  public:
    bool isNtPlatform() const override { return nt; }
    std::optional<std::string> langroup() const override { return domain; }
    std::optional<std::string> userName() const override { return user; }
    bool nt = true;
    std::optional<std::string> domain = "WORKGROUP";
    std::optional<std::string> user = "admin";
};

// A folder of its own below the system's temporary folder, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("pellucid-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits a log into its lines, which end in CR LF.
inline std::vector<std::string> logLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Parts of a test's own for TestProgram::platform: a front end's window service, a clock that moves, another
// registry; null keeps the fake.
struct OwnParts {
    WindowService* windows = nullptr;
    const Clock* clock = nullptr;
    const Registry* registry = nullptr;
};

// The program with everything a person does and the clock under the test's control; the registry is a
// registry file's text, the program file sits in a temporary folder.
class TestProgram {
  public:
    explicit TestProgram(const std::string& registryText = "")
        : registry(RegistryFile::parse(registryText)), program(platform()) {}

    // The test's platform, with parts of the test's own in place of the fakes.
    Platform platform(const OwnParts& own = {}) {
        return Platform{person,
                        desktop,
                        life,
                        own.windows ? *own.windows : windows,
                        own.clock ? *own.clock : clock,
                        regional,
                        own.registry ? *own.registry : registry,
                        workstation,
                        ProgramFile{folder.path(), "Pellucid"}};
    }

    // The log's lines so far (reopening it puts them on disk).
    std::vector<std::string> logLines() {
        ReopenLogFile(program);
        return testing::logLines(readFile(pathFromUtf8(program.gLogFilePath)));
    }

    // Opens a log for the test's own use.
    void openLog() {
        program.gLogFilePath = utf8Of(folder.path() / "test.log");
        program.gLogFile.openForAppending(folder.path() / "test.log");
    }

    TempFolder folder;
    FakePerson person;
    FakeDesktop desktop;
    FakeLife life;
    FakeWindows windows;
    FixedClock clock;
    FixedRegional regional;
    FixedWorkstation workstation;
    RegistryFile registry;
    Program program;
};

}  // namespace pellucid::testing
