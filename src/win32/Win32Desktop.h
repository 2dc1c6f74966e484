#pragma once

#include <functional>
#include <mutex>
#include <vector>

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

// Ends the program: every window closes and the process exits at once. Made on the window's thread, whose
// message loops (modal ones too) then run the tasks posted to it.
class Win32ProgramLife final : public ProgramLife {
  public:
    explicit Win32ProgramLife(std::function<void()> beforeExit = {});
    ~Win32ProgramLife() override;
    Win32ProgramLife(const Win32ProgramLife&) = delete;
    Win32ProgramLife& operator=(const Win32ProgramLife&) = delete;
    void endProgram() override;
    void post(std::function<void()> task) override;

  private:
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();

    std::function<void()> beforeExit_;
    HWND receiver_ = nullptr;  // a message-only window of the window's thread
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace pellucid
