#pragma once

#include <map>
#include <memory>

#include "core/Desktop.h"
#include "core/Person.h"
#include "forms/Form.h"

namespace pellucid {

class FormWindow;

// The person at the screen, through real message boxes and dialogs.
class QtPerson final : public Person {
  public:
    void showMessage(const std::string& text) override;
    void showInformation(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::string chooseFileToOpen(const OpenFileRequest& request) override;
    // Every pending event runs: repaints, resizes, and clicks, which the program's command gate ignores
    // while a command is busy.
    void letEventsRun() override;
    void setWaitPointer(bool on) override;
};

// The desktop through Qt: the user's registered programs, file manager and browser.
class QtDesktop final : public Desktop {
  public:
    bool openFile(const std::filesystem::path& file) override;
    bool openFolder(const std::filesystem::path& folder) override;
    bool openAddress(const std::string& address) override;
};

// Ends the program: every window closes and the process exits at once.
class QtProgramLife final : public ProgramLife {
  public:
    explicit QtProgramLife(std::function<void()> beforeExit = {}) : beforeExit_(std::move(beforeExit)) {}
    void endProgram() override;
    void post(std::function<void()> task) override;

  private:
    std::function<void()> beforeExit_;
};

// Shows forms in Qt windows: modal ones in a loop of their own, others kept until their form closes them.
class QtWindowService final : public WindowService {
  public:
    QtWindowService();
    ~QtWindowService() override;
    void showModal(Form& form) override;
    void showModeless(Form& form) override;

  private:
    std::map<Form*, std::unique_ptr<FormWindow>> modeless_;
};

}  // namespace pellucid
