/*
 * Plays actions against real form windows and reports the first broken promise as a test failure.
 * runOnce builds the program, the main form and its window on the window thread, then pumps
 * messages while a timer calls fuzzStep, which ticks the run; the run sees and moves the windows
 * through Win32FrontEnd. When the run is done, fuzzStep closes the remaining windows one by one
 * and sets the flag that ends the loop. The timer callback finds its run through fuzzDriving,
 * which is set only while that loop runs.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/Text.h"
#include "support/PersonFuzzer.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32WindowService.h"

// The person fuzzer on the Win32 front end: random actions on the real windows under Wine, through the
// messages that a person's mouse and keys give the controls. The whole run lives on one window thread.

namespace pellucid {
namespace {

using namespace testing;

using FuzzWindows = FuzzWindowService<Win32WindowService>;

// The thread's visible form windows that take input, the main window first.
std::vector<Win32FormWindow*> usableWindows() {
    std::vector<Win32FormWindow*> found;
    // The callback is a plain function pointer and can capture nothing, so the vector travels
    // through the LPARAM.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM into) -> BOOL {
            auto& list = *reinterpret_cast<std::vector<Win32FormWindow*>*>(into);
            // A window disabled by a modal one above it is left out, as a person could not use it.
            if (IsWindowVisible(window) && IsWindowEnabled(window))
                if (Win32FormWindow* form = Win32FormWindow::of(window)) list.push_back(form);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // Stable, so that the other windows keep the order in which they were enumerated; fuzzStep
    // closes the first of them.
    std::stable_partition(found.begin(), found.end(),
                          [](Win32FormWindow* w) { return w->form().name() == "frmMain"; });
    return found;
}

// The command of a menu item, found by its caption below `menu`; 0 when it is not there or greyed.
UINT menuCommand(HMENU menu, const std::wstring& caption) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU inner = GetSubMenu(menu, i)) {
            // A 0 from the inner menu means no match there, and the search goes on with the next
            // item.
            if (const UINT id = menuCommand(inner, caption)) return id;
            continue;
        }
        // The comparison is exact, so the caption must hold the same ampersand and shortcut text
        // as the menu.
        wchar_t text[128]{};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (caption == text && !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED))
            return GetMenuItemID(menu, i);
    }
    return 0;
}

void setFuzzKeyState(int key, bool down) {
    // The whole table is read first, so that the other keys keep their state; 0x80 is the bit that
    // marks a key as down.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[key] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// A key pressed and let go, as the keyboard gives it: through the thread's queue and the dialog manager.
void pressKey(HWND target, UINT key, bool alt, bool shift) {
    // Posted key messages do not change the thread's key state, so Shift is set by hand. It has to
    // stay set until runPendingMessages has handled the key.
    if (shift) setFuzzKeyState(VK_SHIFT, true);
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    // The layout that Windows gives a key message: repeat count 1, the scan code from bit 16, and
    // bit 29 for Alt held. The release adds bit 30, the key was down, and bit 31, it is going up.
    const LPARAM down = 1 | scan | (alt ? 1 << 29 : 0);
    const LPARAM up = down | (1 << 30) | static_cast<LPARAM>(1u << 31);
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, down);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
    runPendingMessages();
    if (shift) setFuzzKeyState(VK_SHIFT, false);
}

// Looks the windows up anew on each call and keeps no pointer to them, since an action may close
// any of them.
class Win32FrontEnd : public FuzzFrontEnd {
  public:
    std::vector<Form*> reachableForms() override {
        std::vector<Form*> forms;
        for (Win32FormWindow* window : usableWindows()) forms.push_back(&window->form());
        return forms;
    }

    // False means that the action does not fit the present state, such as a form out of reach, a
    // disabled control or a missing menu item. True means only that the messages were given, not
    // that anything changed.
    bool perform(const Action& a) override {
        Win32FormWindow* window = nullptr;
        for (Win32FormWindow* usable : usableWindows())
            if (usable->form().name() == a.form) window = usable;
        if (!window) return false;
        Form& form = window->form();
        Control* control = nullptr;
        for (Control* c : form.controls())
            if (c->name() == a.target) control = c;
        // Null when the target names no control. Menu, Key and CloseBox can do without one, so
        // each case makes its own check.
        const HWND handle = control ? window->controlHandle(*control) : nullptr;
        const bool usable = handle && IsWindowVisible(handle) && IsWindowEnabled(handle);
        switch (a.act) {
            case Act::Click: {
                if (!usable) return false;
                if (control->kind() == ControlKind::Link) {
                    // A link may be a SysLink or a static control, and each tells its parent of a
                    // click in its own way: NM_CLICK in a WM_NOTIFY, or STN_CLICKED in a
                    // WM_COMMAND.
                    wchar_t className[16]{};
                    GetClassNameW(handle, className, 16);
                    if (lstrcmpiW(className, WC_LINK) == 0) {
                        NMLINK click{};
                        click.hdr = {handle, static_cast<UINT_PTR>(GetDlgCtrlID(handle)), NM_CLICK};
                        SendMessageW(GetParent(handle), WM_NOTIFY, click.hdr.idFrom,
                                     reinterpret_cast<LPARAM>(&click));
                    } else {
                        SendMessageW(GetParent(handle), WM_COMMAND,
                                     MAKEWPARAM(GetDlgCtrlID(handle), STN_CLICKED),
                                     reinterpret_cast<LPARAM>(handle));
                    }
                    return true;
                }
                // BM_CLICK is a message for buttons; for a text box a click comes down to taking
                // the focus.
                if (control->kind() == ControlKind::TextBox) {
                    SetFocus(handle);
                    return true;
                }
                SendMessageW(handle, BM_CLICK, 0, 0);
                return true;
            }
            case Act::Type: {
                if (!usable) return false;
                SetFocus(handle);
                // Selects the old text, so that the new text replaces it.
                SendMessageW(handle, EM_SETSEL, 0, -1);
                const std::wstring text = toWide(a.text);
                // Text of 1 to 40 characters is typed one by one, while 41 or more go in as one
                // replacement. Empty text takes that way too: with no character to type, the old
                // text would stay.
                if (text.size() > 40 || text.empty()) {
                    SendMessageW(handle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                } else {
                    for (const wchar_t c : text) SendMessageW(handle, WM_CHAR, c, 1);
                }
                return true;
            }
            case Act::Pick: {
                if (!usable) return false;
                SYSTEMTIME day{};
                // 2027-01-01 and `number` days from there, through the system's own day count.
                FILETIME base{};
                // The third field is the day of the week and the fourth the day of the month:
                // Friday the 1st.
                SYSTEMTIME first{2027, 1, 5, 1, 0, 0, 0, 0};
                SystemTimeToFileTime(&first, &base);
                ULARGE_INTEGER ticks{};
                ticks.LowPart = base.dwLowDateTime;
                ticks.HighPart = base.dwHighDateTime;
                // A FILETIME counts units of 100 nanoseconds, 864000000000 to a day. A negative
                // number wraps in the unsigned sum and so goes back: -1 gives 2026-12-31.
                ticks.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(a.number) * 864000000000LL);
                base.dwLowDateTime = ticks.LowPart;
                base.dwHighDateTime = ticks.HighPart;
                FileTimeToSystemTime(&base, &day);
                SendMessageW(handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
                // The parent is told of the day as it is when a person picks one, with the same
                // value that the control was just given.
                NMDATETIMECHANGE change{};
                change.nmhdr = {handle, static_cast<UINT_PTR>(GetDlgCtrlID(handle)), DTN_DATETIMECHANGE};
                change.dwFlags = GDT_VALID;
                change.st = day;
                SendMessageW(GetParent(handle), WM_NOTIFY, change.nmhdr.idFrom,
                             reinterpret_cast<LPARAM>(&change));
                return true;
            }
            case Act::Row:
            case Act::DoubleRow: {
                if (!handle || !IsWindowVisible(handle)) return false;
                const auto items = static_cast<int>(SendMessageW(handle, LVM_GETITEMCOUNT, 0, 0));
                RECT client{};
                GetClientRect(handle, &client);
                // In an empty list the press lands in the middle of the client area.
                LPARAM at = MAKELPARAM((client.right) / 2, (client.bottom) / 2);
                if (items > 0) {
                    // The number counts rows from 1 and is cut to the last one: with 5 items, 9
                    // gives item 4.
                    const int item = std::min(a.number, items) - 1;
                    // An item scrolled out of view would have a rectangle outside the client area,
                    // and the press would miss it.
                    SendMessageW(handle, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
                    RECT row{};
                    // On entry, left says which rectangle is wanted; the call then overwrites it
                    // with the coordinate.
                    row.left = LVIR_BOUNDS;
                    SendMessageW(handle, LVM_GETITEMRECT, static_cast<WPARAM>(item),
                                 reinterpret_cast<LPARAM>(&row));
                    at = MAKELPARAM(row.left + 10, (row.top + row.bottom) / 2);
                }
                // The release is posted first: the list view may follow the press in a loop of its own.
                PostMessageW(handle, WM_LBUTTONUP, 0, at);
                SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, at);
                // Windows reports a double click as press, release, then WM_LBUTTONDBLCLK in place
                // of the second press.
                if (a.act == Act::DoubleRow) {
                    PostMessageW(handle, WM_LBUTTONUP, 0, at);
                    SendMessageW(handle, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                }
                // Takes the releases that the list view did not take in a loop of its own.
                runPendingMessages();
                return true;
            }
            case Act::Menu: {
                MenuItem* item = nullptr;
                // A std::function, because the lambda has to call itself to reach the items of
                // submenus.
                std::function<void(const std::vector<MenuItem*>&)> find =
                    [&](const std::vector<MenuItem*>& items) {
                        for (MenuItem* i : items) {
                            if (i->name() == a.target) item = i;
                            find(i->items);
                        }
                    };
                find(form.menus);
                if (!item) return false;
                // The action knows the item by its name, the real menu only by its caption, so the
                // form's item links the two.
                const UINT command = menuCommand(GetMenu(window->handle()), toWide(item->caption));
                if (!command) return false;
                SendMessageW(window->handle(), WM_COMMAND, command, 0);
                return true;
            }
            case Act::Key: {
                // Without a named control the key goes where a person's would: to the focused
                // control if it lies in this window, else to the window itself.
                HWND target = handle;
                if (!target) {
                    const HWND focus = GetFocus();
                    target = focus && IsChild(window->handle(), focus) ? focus : window->handle();
                }
                // Indexed by the action's number, so the order must match the fuzzer's key
                // numbers. Tab is listed twice because Shift+Tab is the same key with Shift held.
                static const UINT keys[] = {VK_RETURN, VK_ESCAPE, VK_TAB, VK_TAB,  VK_UP,
                                            VK_DOWN,   VK_HOME,   VK_END, VK_NEXT, VK_SPACE};
                if (a.number == kKeyAltLetter) {
                    if (a.text.empty()) return false;
                    // For a letter the virtual key code is its upper-case character, so the text
                    // has to begin with one.
                    pressKey(target, static_cast<UINT>(a.text[0]), true, false);
                } else {
                    pressKey(target, keys[a.number], false, a.number == kKeyBacktab);
                }
                return true;
            }
            case Act::CloseBox:
                SendMessageW(window->handle(), WM_CLOSE, 0, 0);
                return true;
        }
        return false;
    }

    // Returns an empty string when the two agree or the grid has no window, else the text of the
    // difference. Windows behind a modal one are checked too, hence allWindows.
    std::string selectionDiffers(const GridControl& grid) override {
        HWND list = nullptr;
        for (Win32FormWindow* window : allWindows())
            if (&window->form() == &grid.form()) list = window->controlHandle(grid);
        if (!list) return "";
        const long row = grid.CurrentRow();
        // Grid row 3 must show as item 2; row 0, or a row past the end, expects no selection. The
        // message adds 1 to the item, so that both numbers are grid rows.
        const int expected = row > 0 && row < grid.RowCount() ? static_cast<int>(row - 1) : -1;
        const auto shown =
            static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (shown != expected)
            return "the screen's selected row is " + std::to_string(shown + 1) + ", the grid's " +
                   std::to_string(row);
        return "";
    }

    void runPending() override { runPendingMessages(); }

  private:
    static std::vector<Win32FormWindow*> allWindows() {
        std::vector<Win32FormWindow*> found;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM into) -> BOOL {
                if (Win32FormWindow* form = Win32FormWindow::of(window))
                    reinterpret_cast<std::vector<Win32FormWindow*>*>(into)->push_back(form);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
};

// The run that the thread's timer drives.
struct Driving {
    FuzzRun* run = nullptr;
    bool finished = false;
};
// A timer without a window hands its callback no pointer of ours, so the run is passed here. A
// tick that was already queued when the timer was killed finds null and does nothing.
thread_local Driving* fuzzDriving = nullptr;

// The timer belongs to the thread, not to a window, so it also fires in the nested loops of modal
// dialogs and the run can go on inside them.
void CALLBACK fuzzStep(HWND, UINT, UINT_PTR, DWORD) {
    Driving* d = fuzzDriving;
    if (!d || d->finished) return;
    FuzzRun& run = *d->run;
    // A pop-up menu's loop runs inside the command that opened it: the person closes it.
    GUITHREADINFO state{};
    // GetGUIThreadInfo fails unless the size is filled in.
    state.cbSize = sizeof state;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &state) &&
        (state.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE))) {
        EndMenu();
        return;
    }
    if (!run.done()) return run.tick();
    // Windows are not closed while a pass is under way; a later tick comes back here.
    if (run.inPass()) return;
    // The run is over: its windows close, the innermost first.
    for (Win32FormWindow* window : usableWindows())
        if (window->form().name() != "frmMain") {
            // One window a tick: closing it may change which windows are usable, so the next tick
            // reads the list anew.
            SendMessageW(window->handle(), WM_CLOSE, 0, 0);
            return;
        }
    d->finished = true;
    // An empty message wakes a loop that is waiting for one, so that it can see the flag.
    PostMessageW(nullptr, WM_NULL, 0, 0);
}

class Win32PersonFuzz : public OnStandIn {
  protected:
    RunResult runOnce(FuzzRun::Options options) {
        RunResult result;
        // The windows, the timer and the thread-local pointer all belong to one thread, so
        // everything is made and destroyed inside this call.
        ui.run([&] {
            FuzzWindows windows;
            FuzzProgram p(windows);
            MainForm main(p.program);
            if (!startForRun(options, p, main, result)) return;
            Win32FrontEnd frontEnd;
            {
                Win32FormWindow window(main);
                window.show();
                runPendingMessages();
                FuzzRun run(options, p, main, frontEnd);
                windows.run = &run;
                ServerStaller staller(options.mode, options.number);
                run.setStaller(&staller);
                run.begin();
                Driving d{&run, false};
                fuzzDriving = &d;
                // Without a window the given identifier is ignored, and the returned one is what
                // KillTimer needs.
                const UINT_PTR timer = SetTimer(nullptr, 0, 1, &fuzzStep);
                runMessagesUntil(d.finished);
                KillTimer(nullptr, timer);
                fuzzDriving = nullptr;
                // The run ends with this block while the window service lives on, so the pointer
                // must not stay behind.
                windows.run = nullptr;
                takeResult(run, result);
            }
            // The window is gone by now; the messages left behind are handled while the form and
            // the program still exist.
            runPendingMessages();
        });
        // Reached after a failed start too, so the limits of one run do not carry over to the
        // next.
        setDatabaseLimits({});
        return result;
    }

    void replay(ServerMode mode, std::vector<Action> actions) {
        const RunResult result = runOnce(replayOf(mode, std::move(actions)));
        EXPECT_FALSE(result.failed) << result.failure;
    }

    UiThread ui;
};

TEST_F(Win32PersonFuzz, RandomActionsKeepThePromises) {
    const long long seconds = environmentNumber("PELLUCID_PERSON_FUZZ_SECONDS", 0);
    if (seconds <= 0) GTEST_SKIP() << "a run of its own (PELLUCID_PERSON_FUZZ_SECONDS)";
    // An empty finding means that the campaign found no failure.
    const std::string finding =
        fuzzCampaign("Win32PersonFuzz", "Win32", seconds, campaignModes(),
                     [&](const FuzzRun::Options& options) { return runOnce(options); });
    EXPECT_TRUE(finding.empty()) << finding;
}

}  // namespace
}  // namespace pellucid
