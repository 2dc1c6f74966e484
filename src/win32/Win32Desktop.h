#pragma once

#include <functional>

#include <windows.h>

#include "core/Desktop.h"

namespace pellucid {

// The Windows shell: a file's registered program, the file explorer, the default browser.
class Win32Desktop final : public Desktop {
  public:
    // The window that the shell's own messages belong to (the main window).
    void setOwner(HWND owner) { owner_ = owner; }

    bool openFile(const std::filesystem::path& file) override;
    bool openFolder(const std::filesystem::path& folder) override;
    bool openAddress(const std::string& address) override;

  private:
    HWND owner_ = nullptr;
};

// Ends the program: every window closes and the process exits at once.
class Win32ProgramLife final : public ProgramLife {
  public:
    explicit Win32ProgramLife(std::function<void()> beforeExit = {}) : beforeExit_(std::move(beforeExit)) {}
    void endProgram() override;

  private:
    std::function<void()> beforeExit_;
};

}  // namespace pellucid
