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

namespace {
constexpr UINT kRunPosted = WM_APP + 17;
constexpr const wchar_t* kReceiverClass = L"PellucidPosted";
}  // namespace

Win32ProgramLife::Win32ProgramLife(std::function<void()> beforeExit) : beforeExit_(std::move(beforeExit)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win32ProgramLife::receive;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kReceiverClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second life registers it again
    receiver_ = CreateWindowExW(0, kReceiverClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (receiver_) SetWindowLongPtrW(receiver_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32ProgramLife::~Win32ProgramLife() {
    if (receiver_) DestroyWindow(receiver_);
}

void Win32ProgramLife::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.push_back(std::move(task));
    }
    // A message to a window, not to the thread: modal loops dispatch it too.
    if (receiver_) PostMessageW(receiver_, kRunPosted, 0, 0);
}

void Win32ProgramLife::runPosted() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
}

LRESULT CALLBACK Win32ProgramLife::receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunPosted) {
        auto* life = reinterpret_cast<Win32ProgramLife*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (life) life->runPosted();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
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
