#pragma once

#include "core/Desktop.h"
#include "core/Person.h"

namespace pellucid {

// The person at the screen, through real message boxes.
class QtPerson final : public Person {
public:
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    // Repaints and resizes run; clicks and keys wait until the running command has finished, so a command
    // is never entered again from inside another.
    void letEventsRun() override;
    void setWaitPointer(bool on) override;
};

// The desktop through Qt: the user's registered programs and file manager.
class QtDesktop final : public Desktop {
public:
    void openFile(const std::filesystem::path& file) override;
    bool openFolder(const std::filesystem::path& folder) override;
    void endProgram() override;
};

}  // namespace pellucid
