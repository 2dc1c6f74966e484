#include "win32/Win32Desktop.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Text.h"
#include "platform/WindowsShell.h"

namespace pellucid {

namespace {
bool started(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }
}  // namespace

bool Win32Desktop::openFile(const std::filesystem::path& file) {
    // The shell's "Open", started in c:\ in a normal window; the program does not wait for the player.
    return started(ShellExecuteW(owner_, L"open", file.c_str(), nullptr, L"c:\\", SW_SHOWNORMAL));
}

bool Win32Desktop::openFolder(const std::filesystem::path& folder) { return openInExplorer(folder); }

bool Win32Desktop::openAddress(const std::string& address) {
    return started(ShellExecuteW(owner_, L"open", toWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

void Win32ProgramLife::endProgram() {
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows)
        if (IsWindow(window)) ShowWindow(window, SW_HIDE);
    if (beforeExit_) beforeExit_();
    // At once: a command that is still running in a loop below this one must not go on.
    std::fflush(nullptr);
    ExitProcess(0);
}

}  // namespace pellucid
