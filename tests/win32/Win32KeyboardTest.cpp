/*
 * Drives the program's windows with keys alone on a window thread of the test's own and checks
 * where the focus goes and what each key brings about. The fixture builds the program and its main
 * window on that thread; a test then hands walk a table of steps, and walk presses the keys, waits
 * for the step's effect and then for the focus. Each step starts from the state the one before it
 * left, so the rows of a table cannot be reordered or dropped freely. Keys are posted from the
 * test thread, which learns the outcome by polling the window thread's focus, the forms and the
 * recorded messages.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/MainForm.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32WindowService.h"

// Every window from the keyboard alone, from the moment it opens: for each window a table of the keys the
// person presses after it opened and what must follow. Each key is posted to the window that has the focus
// on the window thread, so that it passes the program's real message loop (the dialog manager, a menu's
// loop, a modal window's loop) as the person's keys do.

namespace pellucid {
namespace {

struct Key {
    UINT key;
    bool shift = false;
    bool alt = false;
};
const Key kTab{VK_TAB};
const Key kBacktab{VK_TAB, true};
const Key kEnter{VK_RETURN};
const Key kEscape{VK_ESCAPE};
const Key kSpace{VK_SPACE};
const Key kDown{VK_DOWN};
// The letter must be upper case, because the virtual-key code of a letter is its upper-case ASCII
// code: 'D' is 0x44, the D key.
Key alt(char letter) { return {static_cast<UINT>(letter), false, true}; }

// One row of a window's table: keys pressed, then the control that must have the focus ("form.control"; none:
// the window is gone) and what else must follow.
struct Step {
    const char* what;
    std::vector<Key> keys;
    // A name with a dot is taken as it stands, so a step can expect the focus in another form. It
    // must not be null, since walk makes a string of it.
    const char* focus;
    // Optional; walk waits for it before it looks at the focus.
    std::function<bool()> follows = {};
};

class Win32Keyboard : public testing::OnStandIn {
  protected:
    void SetUp() override {
        OnStandIn::SetUp();
        // Built on the window thread, because a window's messages go to the thread that created
        // it. The window service comes before the program, which is given a bare pointer to it.
        ui.run([this] {
            windows = std::make_unique<Win32WindowService>();
            program = std::make_unique<Program>(t.platform({.windows = windows.get()}));
            testing::startOnFamily(*program, testing::standInIsQuorum());
            main = std::make_unique<MainForm>(*program);
            main->RefreshMessageList();
            // Drops what was said during start-up, so that told and the checks for an empty list
            // see only what the keys caused.
            t.person.messages.clear();
            mainWindow = std::make_unique<Win32FormWindow>(*main);
            mainWindow->show();
        });
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, and on the window thread, since Windows lets
        // only the creating thread destroy a window.
        ui.run([this] {
            mainWindow.reset();
            main.reset();
            program.reset();
            windows.reset();
        });
    }

    GUITHREADINFO threadState() const {
        GUITHREADINFO state{};
        // GetGUIThreadInfo needs the size filled in beforehand. It is asked by thread id because
        // GetFocus on the test thread would see only that thread's own focus.
        state.cbSize = sizeof state;
        GetGUIThreadInfo(ui.threadId(), &state);
        return state;
    }
    // The control that has the focus, as "form.control"; "" when no control of a form window has it.
    std::string focusedControl() const {
        const HWND focus = threadState().hwndFocus;
        const Win32FormWindow* window = focus ? Win32FormWindow::of(GetAncestor(focus, GA_ROOT)) : nullptr;
        const Control* control = window ? window->controlOf(focus) : nullptr;
        return control ? window->form().name() + "." + control->name() : "";
    }
    // Lets the window thread handle what it has, until `done` holds, for at most a generous while.
    bool waitFor(const std::function<bool()>& done) {
        // The limit is 15 seconds. The condition is evaluated on the test thread, and once more
        // after the loop, so one that comes true in the last pass still counts.
        const ULONGLONG guard = GetTickCount64() + 15000;
        while (!done() && GetTickCount64() < guard) ui.settle();
        return done();
    }
    // The person presses a key: down and up, to the window that has the focus (or the active one).
    void press(const Key& key) {
        const GUITHREADINFO state = threadState();
        // Read once per key: the key-up goes to the same window as the key-down even if the down
        // moves the focus, while the next key finds the new focus.
        const HWND target = state.hwndFocus ? state.hwndFocus : state.hwndActive;
        // A failure here leaves press only; walk goes on with its next key and its checks.
        ASSERT_NE(target, nullptr) << "no window takes keys";
        // Posted messages do not change the key state that GetKeyState reports, so Shift is set in
        // the window thread's own table. It has to stay down until the key has been handled, hence
        // the release after both settles.
        if (key.shift) ui.run([] { setKeyState(VK_SHIFT, true); });
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key.key, MAPVK_VK_TO_VSC)) << 16;
        // The low word is the repeat count, bits 16 to 23 the scan code, and bit 29 says that Alt
        // is held. Tab, scan code 0x0F, gives 0x000F0001; Alt+D, scan code 0x20, gives 0x20200001.
        const LPARAM down = 1 | scan | (key.alt ? 1 << 29 : 0);
        // Bit 30 says the key was down before and bit 31 that it is being released, so Tab's
        // key-up is 0xC00F0001.
        const LPARAM up = down | (1 << 30) | (1u << 31);
        // With Alt the system variants are needed: they are translated into WM_SYSCHAR, from which
        // the mnemonics of buttons and menus are found.
        PostMessageW(target, key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key.key, down);
        PostMessageW(target, key.alt ? WM_SYSKEYUP : WM_KEYUP, key.key, up);
        ui.settle();
        ui.settle();  // the characters that the keys were translated into
        if (key.shift) ui.run([] { setKeyState(VK_SHIFT, false); });
    }
    // Must run on the window thread, as SetKeyboardState changes only the calling thread's table.
    // The table is read first so that the other keys keep their state; 0x80 is the bit for "down".
    static void setKeyState(int key, bool down) {
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[key] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // Exactly one window must match: two with the same caption count as not shown.
    bool windowShown(const std::string& caption) const { return ui.windowsTitled(caption).size() == 1; }

    // Presses each step's keys, then checks the focus and what follows. `window` is the form whose controls
    // the steps name.
    void walk(const std::string& window, const std::string& caption, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(window + ": " + step.what);
            for (const Key& key : step.keys) press(key);
            if (step.follows) {
                // A condition that already holds passes at once. Steps where nothing may happen,
                // such as Escape closing nothing, therefore rely on press having let the key be
                // handled first.
                EXPECT_TRUE(waitFor(step.follows));
            }
            const std::string name = step.focus;
            if (name.empty()) {
                EXPECT_TRUE(waitFor([&] { return !windowShown(caption); })) << caption << " still open";
                continue;
            }
            // In frmMain's table "cmdListen" becomes "frmMain.cmdListen", while
            // "frmMain.gridMessages" in another form's table stays as it is.
            const std::string focus = name.find('.') != std::string::npos ? name : window + "." + name;
            EXPECT_TRUE(waitFor([&] { return focusedControl() == focus; }))
                << "focus on " << focusedControl();
        }
    }
    bool told(const std::string& message) const {
        // Looks at the last message only, so two steps in a row that expect the same text could
        // not be told apart.
        return !t.person.messages.empty() && t.person.messages.back() == message;
    }
    // A control of the shown form window with this caption, by name.
    Control* controlNamed(const std::string& caption, const std::string& name) const {
        const auto found = ui.windowsTitled(caption);
        const Win32FormWindow* window = found.size() == 1 ? Win32FormWindow::of(found[0]) : nullptr;
        if (window)
            for (Control* c : window->form().controls())
                if (c->name() == name) return c;
        // Reached when the caption does not match exactly one form window, or when that form has
        // no such control; the caller then gets null.
        ADD_FAILURE() << caption << ": " << name << " is not on the screen";
        return nullptr;
    }

    // Members are destroyed in reverse order, so the window thread outlasts the rest.
    testing::UiThread ui;
    testing::TestProgram t;
    std::unique_ptr<Win32WindowService> windows;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainForm> main;
    std::unique_ptr<Win32FormWindow> mainWindow;
};

TEST_F(Win32Keyboard, MainWindow) {
    // Six Tabs make the full round: four to cmdListen, two more back to the list. The three steps
    // without a message must come before the arrow key, which makes row 1 current.
    walk("frmMain", "Pellucid",
         {
             {"opens on the list", {}, "gridMessages"},
             {"Tab walks the buttons in design order", {kTab, kTab, kTab, kTab}, "cmdListen"},
             {"... round the window", {kTab, kTab}, "gridMessages"},
             {"Shift+Tab walks back", {kBacktab}, "cmdExit"},
             {"Escape closes nothing",
              {kEscape},
              "cmdExit",
              [&] { return IsWindowVisible(mainWindow->handle()); }},
             {"Alt+D without a message",
              {alt('D')},
              "cmdDeleteMessage",
              [&] { return told("You must select a message to delete first."); }},
             {"Alt+R without a message",
              {alt('R')},
              "cmdReviewRecipients",
              [&] { return told("You must select a message to review first."); }},
             {"Alt+L without a message",
              {alt('L')},
              "cmdListen",
              [&] { return told("You must select a message to listen to first."); }},
             {"arrows move within the list",
              {kBacktab, kBacktab, kBacktab, kBacktab, kDown},
              "gridMessages",
              [&] { return main->gridMessages.RowCount() > 1 && main->gridMessages.CurrentRow() == 1; }},
             {"Alt+X ends the program", {alt('X')}, "cmdExit", [&] { return t.life.ended == 1; }},
         });
}

// Help > About, chosen from the menu bar (its command posted as the menu posts it), then the keys.
TEST_F(Win32Keyboard, AboutBox) {
    auto chooseAbout = [&] {
        HMENU help = GetSubMenu(GetMenu(mainWindow->handle()), 1);
        // Posted, because SendMessageW would return only after the command was handled, which for
        // a modal window means after it closed, and the keys have to arrive while it is open.
        PostMessageW(mainWindow->handle(), WM_COMMAND, GetMenuItemID(help, 0), 0);
        return waitFor([&] { return windowShown("Halvo Pellucid"); });
    };
    ASSERT_TRUE(chooseAbout());
    walk("frmAbout", "Halvo Pellucid",
         {
             {"opens on OK", {}, "cmdOK"},
             {"Escape closes nothing", {kEscape}, "cmdOK", [&] { return windowShown("Halvo Pellucid"); }},
             {"Tab reaches the link", {kTab}, "lblChangeLanguage"},
             {"Shift+Tab goes back", {kBacktab}, "cmdOK"},
             {"Enter presses OK; the focus comes back", {kEnter}, "frmMain.gridMessages"},
         });
    // The person's first try: Help > About, then Enter at once.
    press(kTab);
    // The Tab before this moved the main window's focus off the list, so the second round shows
    // that the focus returns to the control that had it, not to a fixed one.
    ASSERT_TRUE(chooseAbout());
    walk("frmAbout", "Halvo Pellucid",
         {{"opens on OK again; Enter at once", {kEnter}, "frmMain.cmdDeleteMessage"}});
    EXPECT_TRUE(main->frmAbout.isLoaded());  // OK hid it
}

TEST_F(Win32Keyboard, NewMessageDialogAndSubscriberSearch) {
    const std::string dialog = "Send New Broadcast Message";
    press(alt('A'));
    ASSERT_TRUE(waitFor([&] { return windowShown(dialog); })) << "Alt+A";
    // Enter's check for no messages has to precede Alt+I, which causes one. Unticking the box
    // enables dateEnd, and only then can the next Tab stop there.
    walk("frmSendNew", dialog,
         {
             {"opens on its first control", {}, "txtMessagePath"},
             {"Enter presses nothing", {kEnter}, "txtMessagePath", [&] { return t.person.messages.empty(); }},
             {"Escape closes nothing", {kEscape}, "txtMessagePath", [&] { return windowShown(dialog); }},
             {"Tab skips the disabled date pickers", {kTab, kTab, kTab}, "chkNoEndDate"},
             {"Space unticks the box",
              {kSpace},
              "chkNoEndDate",
              [&] { return controlNamed(dialog, "dateEnd")->enabled; }},
             {"... and Tab reaches its picker", {kTab}, "dateEnd"},
             {"then the owner, skipping the hidden box", {kTab, kTab, kTab}, "cmdInsert"},
             {"Shift+Tab walks back", {kBacktab, kBacktab}, "txtSubscriberDisplayName"},
             {"Alt+I presses Insert",
              {alt('I')},
              "cmdInsert",
              [&] { return told("You must first select a WAV file to insert as a broadcast message."); }},
             {"Shift+Tab to browse..., Space opens the search",
              {kBacktab, kSpace},
              "frmSubscriberSearch.txtSearchString",
              [&] { return windowShown("Subscriber Search"); }},
         });
    // Fatal, because the lines below take the first window with this caption and cast its form
    // without a check.
    ASSERT_TRUE(windowShown("Subscriber Search"));
    auto& search = static_cast<SubscriberSearchForm&>(
        Win32FormWindow::of(ui.windowsTitled("Subscriber Search").at(0))->form());
    // A row count of 1 means the grid has no results yet. Four Downs in all bring the option group
    // back to optSearchByLastName. The last step asks for the window and not for search, a
    // reference that is no longer valid once the form is gone.
    walk("frmSubscriberSearch", "Subscriber Search",
         {
             {"opens on the search text", {}, "txtSearchString"},
             {"Enter and Escape press nothing",
              {kEnter, kEscape},
              "txtSearchString",
              [&] { return windowShown("Subscriber Search") && search.myGrid.RowCount() == 1; }},
             {"Shift+Tab reaches the chosen option only", {kBacktab}, "optSearchByLastName"},
             {"an arrow chooses the next option",
              {kDown},
              "optSearchByAlias",
              [&] { return search.optSearchByAlias.chosen && !search.optSearchByLastName.chosen; }},
             {"... round the group",
              {kDown, kDown, kDown},
              "optSearchByLastName",
              [&] { return search.optSearchByLastName.chosen; }},
             {"Tab: the text, then Search", {kTab, kTab}, "cmdSearch"},
             {"Space searches", {kSpace}, "cmdSearch", [&] { return search.myGrid.RowCount() > 1; }},
             {"Tab: OK, Cancel, the list", {kTab, kTab, kTab}, "myGrid"},
             {"an arrow picks a row", {kDown}, "myGrid", [&] { return search.myGrid.CurrentRow() == 1; }},
             {"Enter chooses it; the focus comes back",
              {kEnter},
              "frmSendNew.cmdSearch",
              [&] { return !windowShown("Subscriber Search"); }},  // the form is gone with its window
         });
    // The first step presses nothing and only checks what the search left behind. The focus ends
    // on cmdAddNew, the button whose Alt+A opened this dialog.
    walk("frmSendNew", dialog,
         {{"the owner chosen by keys",
           {},
           "cmdSearch",
           [&] {
               return !controlAs<TextBox>(*controlNamed(dialog, "txtSubscriberDisplayName")).text.empty();
           }},
          {"Alt+X leaves; the focus comes back", {alt('X')}, "frmMain.cmdAddNew"}});
}

TEST_F(Win32Keyboard, ReviewAndHelp) {
    const std::string review = "Review Message Recipients";
    // Makes a row current, so that Alt+R opens the review instead of asking for a selection as in
    // the MainWindow test.
    press(kDown);
    press(alt('R'));
    ASSERT_TRUE(waitFor([&] { return windowShown(review); })) << "a row, then Alt+R";
    walk("frmReviewRecipients", review,
         {
             {"opens on the list", {}, "gridRecipients"},
             {"Escape closes nothing", {kEscape}, "gridRecipients", [&] { return windowShown(review); }},
             {"Tab reaches Exit", {kTab}, "cmdExit"},
             {"Alt+X leaves; the focus comes back", {alt('X')}, "frmMain.cmdReviewRecipients"},
         });

    HMENU helpMenu = GetSubMenu(GetMenu(mainWindow->handle()), 1);
    PostMessageW(mainWindow->handle(), WM_COMMAND, GetMenuItemID(helpMenu, 2), 0);  // Help > Help
    // No separate wait for the window is needed, as the first step has no keys and waits for the
    // focus. The caption matters only to a step with an empty focus, and this table has none.
    walk("frmHelp", "Pellucid",
         {
             {"Help > Help: without its page, on the link to the browser", {}, "lnkOpenInBrowser"},
             {"Escape closes nothing",
              {kEscape},
              "lnkOpenInBrowser",
              [&] { return main->frmHelp.isLoaded(); }},
             {"Enter opens the browser",
              {kEnter},
              "lnkOpenInBrowser",
              [&] { return t.desktop.openedAddresses.size() == 1; }},
         });
}

}  // namespace
}  // namespace pellucid
