#pragma once

#include "core/Person.h"

namespace pellucid {

// The person at the screen, through real message boxes and the open-file dialog.
class Win32Person final : public Person {
  public:
    // A plain box under the program's title, owned by the active window.
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    std::string chooseFileToOpen(const OpenFileRequest& request) override;
    // Every pending message runs: painting, resizing, and clicks, which the program's command gate ignores
    // while a command is busy.
    void letEventsRun() override;
    void setWaitPointer(bool on) override;
};

// Whether the hourglass is asked for; the program's windows show it over their client areas.
bool isWaitPointerOn();

}  // namespace pellucid
