#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Text.h"
#include "win32/Win32MessageLoop.h"

namespace pellucid::testing {

// A window thread for tests: windows are made and used on it, in a message loop of its own, while the test
// thread drives them with messages and reads them back.
class UiThread {
  public:
    // Each promise below is kept by the window thread's side as well: the waiting side may go on, and end
    // its own copy, as soon as the value is in, while set_value is still returning (and still using the
    // promise's state) on the window thread.
    UiThread() {
        auto ready = std::make_shared<std::promise<HWND>>();
        auto made = ready->get_future();
        thread_ = std::thread([ready] {
            static const ATOM windowClass = [] {
                WNDCLASSW c{};
                c.lpfnWndProc = &UiThread::procedure;
                c.hInstance = GetModuleHandleW(nullptr);
                c.lpszClassName = L"PellucidTestThread";
                return RegisterClassW(&c);
            }();
            (void)windowClass;
            ready->set_value(CreateWindowExW(0, L"PellucidTestThread", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                             nullptr, GetModuleHandleW(nullptr), nullptr));
            runMessageLoop();
        });
        window_ = made.get();
        threadId_ = GetWindowThreadProcessId(window_, nullptr);
    }

    ~UiThread() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }

    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    DWORD threadId() const { return threadId_; }

    // Runs `work` on the window thread and returns when it has run; a failure in it is thrown here.
    void run(const std::function<void()>& work) {
        Task task{work, nullptr};
        SendMessageW(window_, kRun, 0, reinterpret_cast<LPARAM>(&task));
        if (task.failure) std::rethrow_exception(task.failure);
    }

    // Starts `work` on the window thread and returns once that thread takes messages again: inside the modal
    // loop that `work` entered, or after `work` ended. The future is ready when `work` has returned.
    std::future<void> start(std::function<void()> work) {
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        auto looping = std::make_shared<std::promise<void>>();
        auto taking = looping->get_future();
        post([this, work = std::move(work), done, looping] {
            post([looping] { looping->set_value(); });  // handled by the next loop that takes messages
            try {
                work();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
        taking.get();
        return finished;
    }

    // Returns when every message posted to the window thread before the call has been handled.
    void settle() {
        auto handled = std::make_shared<std::promise<void>>();
        auto future = handled->get_future();
        post([handled] { handled->set_value(); });
        future.get();
    }

    // The thread's visible top-level windows with this caption.
    std::vector<HWND> windowsTitled(const std::string& caption) const {
        struct Search {
            std::wstring caption;
            std::vector<HWND> found;
        } search{toWide(caption), {}};
        EnumThreadWindows(
            threadId_,
            [](HWND window, LPARAM into) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(into);
                wchar_t text[256]{};
                GetWindowTextW(window, text, 256);
                if (IsWindowVisible(window) && s.caption == text) s.found.push_back(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

  private:
    static constexpr UINT kRun = WM_APP + 10;
    static constexpr UINT kPosted = WM_APP + 11;
    struct Task {
        const std::function<void()>& work;
        std::exception_ptr failure;
    };

    void post(std::function<void()> work) {
        PostMessageW(window_, kPosted, 0,
                     reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kRun) {
            auto* task = reinterpret_cast<Task*>(lParam);
            try {
                task->work();
            } catch (...) {
                task->failure = std::current_exception();
            }
            return 0;
        }
        if (message == kPosted) {
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
            (*work)();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    DWORD threadId_ = 0;
};

// The person clicks an item of a list view with the mouse: scrolled into view, then pressed a little into its
// first column. The release is posted first, as the list view may follow the press in a loop of its own.
inline void clickListItem(UiThread& ui, HWND list, int item) {
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM(row.left + 10, (row.top + row.bottom) / 2);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ui.settle();
}

// The same click, then a double-click on the item.
inline void doubleClickListItem(UiThread& ui, HWND list, int item) {
    clickListItem(ui, list, item);
    RECT row{};
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM(row.left + 10, (row.top + row.bottom) / 2);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ui.settle();
}

// Texts of windows and list views, read through their messages.
inline std::string textOf(HWND window) {
    wchar_t text[1024]{};
    GetWindowTextW(window, text, 1024);
    return fromWide(text);
}

// What a length in twips should measure in pixels at a DPI: twips * dpi / 1440, to the nearest pixel (a half
// away from zero). The tests' own count, not the program's.
inline int pixels(int twips, int dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

// A window's place and size in its parent's client area, in pixels.
inline RECT placeOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace pellucid::testing
