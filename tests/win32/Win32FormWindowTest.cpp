/*
 * Opens sample forms as real Win32 windows and checks, by window messages, that values pass from
 * form to control and back. The windows live on the thread behind `ui`, while each test body runs
 * on its own, so changes to a form go through ui.run, and ui.settle follows posted messages. A
 * modal dialog keeps the window thread in its own loop; the fixture's showModal therefore starts
 * it without waiting and stores a future. After closing such a dialog a test takes
 * shown.back().get(), so that its next checks see the finished state.
 */
#include "win32/Win32FormWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32Metrics.h"
#include "win32/Win32WindowService.h"

namespace pellucid {
namespace {

using testing::placeOf;
using testing::textOf;

// A small dialog with one control of each kind that holds a value, to check the generic renderer.
class SampleDialog : public Form {
  public:
    SampleDialog(testing::TestProgram& t, WindowService& windows, std::string name = "frmSample")
        : Form(std::move(name), t.person, t.program.gate),
          fraKind(*this, "fraKind", "Kind", {120, 120, 2400, 1500}),
          chkUrgent(*this, "chkUrgent", "&Urgent", {120, 240, 2000, 255}, &fraKind),
          optOnce(*this, "optOnce", "&Once", {120, 600, 2000, 255}, &fraKind),
          optDaily(*this, "optDaily", "&Daily", {120, 960, 2000, 255}, &fraKind),
          dateStart(*this, "dateStart", {2700, 240, 1800, 315}),
          txtName(*this, "txtName", {2700, 720, 1800, 315}),
          lblNote(*this, "lblNote", "Note", {2700, 1200, 1800, 195}),
          cmdMore(*this, "cmdMore", "&More", {1800, 2400, 1200, 375}),
          cmdOK(*this, "cmdOK", "OK", {3300, 2400, 1200, 375}),
          windows_(windows) {
        // Reads the name back from the form, because the parameter was already moved into the
        // base. Different names give different captions, such as "Sample frmSecond", and the tests
        // find a window by its caption.
        caption = "Sample " + this->name();
        clientSize = {4800, 3000};
        style = WindowStyle::FixedDialog;
        optOnce.chosen = true;
        // The time of day, 14:30, is there to show that picking another date leaves it alone.
        dateStart.date = {2024, 3, 10, 14, 30, 0};
        dateStart.minDate = {2024, 3, 1};
        lblNote.bold = true;
        cmdOK.isDefault = true;
        // Unloading the form closes its window and ends the modal loop, which makes the future in
        // `shown` ready.
        cmdOK.onClick("cmdOK_Click", [this] { Unload(); });
        chkUrgent.onClick("chkUrgent_Click", [this] { ++urgentClicks; });
        // Runs inside the click's own handling: showModal returns here after the inner dialog has
        // closed, so whoever sent the click waits that long too.
        cmdMore.onClick("cmdMore_Click", [this] {
            if (inner) windows_.showModal(*inner);
        });
    }

    // Members are built in the order of declaration, so the frame exists before the three controls
    // that take its address.
    Frame fraKind;
    CheckBox chkUrgent;
    OptionButton optOnce;
    OptionButton optDaily;
    DatePicker dateStart;
    TextBox txtName;
    Label lblNote;
    Button cmdMore;
    Button cmdOK;

    // Not owned. While it is null, a click on More does nothing.
    SampleDialog* inner = nullptr;  // what More shows modally
    int urgentClicks = 0;

  private:
    WindowService& windows_;
};

// An ordinary window of the program that the dialogs open over.
class OwnerForm : public Form {
  public:
    explicit OwnerForm(testing::TestProgram& t) : Form("frmOwner", t.person, t.program.gate) {
        caption = "Owner";
        clientSize = {6000, 4000};
        style = WindowStyle::Sizable;
    }
};

class Win32Dialog : public ::testing::Test {
  protected:
    // A window belongs to the thread that creates it, so the owner is made on the thread that will
    // handle its messages.
    void SetUp() override {
        ui.run([this] {
            ownerWindow = std::make_unique<Win32FormWindow>(owner);
            ownerWindow->show();
        });
    }
    void TearDown() override {
        // Released on the window thread, because Windows lets a window be destroyed by its
        // creating thread alone.
        ui.run([this] {
            ownerWindow.reset();
            windows.reset();
        });
    }

    // Shows a dialog modally from the window thread; returns its window once its loop runs.
    HWND showModal(SampleDialog& form) {
        // Started, not run: ui.run would wait for the dialog to close, and the test has to work on
        // it while it is open.
        shown.push_back(ui.start([this, &form] { windows->showModal(form); }));
        const auto found = ui.windowsTitled(form.caption);
        // None or several windows with this caption give null, which stops the caller at its
        // ASSERT_NE.
        return found.size() == 1 ? found[0] : nullptr;
    }
    // A twip is 1/1440 inch, so at 96 dpi 240 twips are 16 pixels. Needs the owner window, whose
    // dpi it uses.
    int px(int twips) const { return testing::pixels(twips, ownerWindow->dpi()); }

    // The order matters: the forms take `t` when they are built, and `dialog` also dereferences
    // `windows`, so both must come first. `ui` is declared first and is therefore destroyed last.
    testing::UiThread ui;
    testing::TestProgram t;
    std::unique_ptr<Win32WindowService> windows = std::make_unique<Win32WindowService>();
    OwnerForm owner{t};
    SampleDialog dialog{t, *windows};
    std::unique_ptr<Win32FormWindow> ownerWindow;
    std::vector<std::future<void>> shown;
};

// The caption must include the & of its access key. The search covers direct children only, so
// finding an option this way also shows that it is a child of the dialog and not of the frame's
// window.
HWND child(HWND dialog, const char* caption) {
    return FindWindowExW(dialog, nullptr, nullptr, toWide(caption).c_str());
}

TEST_F(Win32Dialog, AFixedDialogRendersEveryValueBothWays) {
    HWND window = showModal(dialog);
    ASSERT_NE(window, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(IsWindowEnabled(ownerWindow->handle()));  // the owner waits

    // Places inside the frame count from the frame's corner.
    HWND urgent = child(window, "&Urgent");
    HWND once = child(window, "&Once");
    HWND daily = child(window, "&Daily");
    ASSERT_TRUE(urgent && once && daily);
    // Frame at 120,120 plus check box at 120,240 gives 240 and 360 twips.
    EXPECT_EQ(placeOf(urgent).left, px(240));
    EXPECT_EQ(placeOf(urgent).top, px(360));

    // Check box and option buttons: the person's click reaches the form, and the form's value the screen.
    EXPECT_EQ(SendMessageW(urgent, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A sent message returns after the window thread has handled it, so the form can be read
    // straight away.
    SendMessageW(urgent, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.chkUrgent.ticked, true);
    EXPECT_EQ(dialog.urgentClicks, 1);
    EXPECT_EQ(SendMessageW(urgent, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(once, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(daily, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.optDaily.chosen, true);
    // Choosing one option must clear the other in the form as well as on the screen.
    EXPECT_EQ(dialog.optOnce.chosen, false);
    EXPECT_EQ(SendMessageW(daily, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(once, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Text box: typing reaches the form; the form's text shows.
    HWND name = FindWindowExW(window, nullptr, L"Edit", nullptr);
    ASSERT_NE(name, nullptr);
    // Replaces the selection, or inserts at the caret when nothing is selected. The ë lies outside
    // ASCII, so the conversion from wide text is exercised too.
    SendMessageW(name, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Zoë"));
    EXPECT_EQ(dialog.txtName.text, "Zoë");
    ui.run([&] {
        dialog.txtName.text = "Bob";
        dialog.txtName.readOnly = true;
        dialog.Refresh();
    });
    EXPECT_EQ(textOf(name), "Bob");
    EXPECT_TRUE(GetWindowLongPtrW(name, GWL_STYLE) & ES_READONLY);

    // Date picker: the form's date and earliest date; a date the person picks keeps the form's time of day.
    HWND date = FindWindowExW(window, nullptr, DATETIMEPICK_CLASSW, nullptr);
    ASSERT_NE(date, nullptr);
    SYSTEMTIME shownDate{};
    ASSERT_EQ(SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shownDate)), GDT_VALID);
    // Packs the date into one number: 2024 * 10000 + 3 * 100 + 10 = 20240310.
    EXPECT_EQ(shownDate.wYear * 10000 + shownDate.wMonth * 100 + shownDate.wDay, 20240310);
    SYSTEMTIME range[2]{};
    // The result is a set of flags; GDTR_MIN says that range[0] holds a limit.
    EXPECT_TRUE(SendMessageW(date, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)) & GDTR_MIN);
    EXPECT_EQ(range[0].wYear * 10000 + range[0].wMonth * 100 + range[0].wDay, 20240301);
    ui.run([&] {
        // SetFocus works for windows of the calling thread, hence ui.run. Right moves to another
        // part of the date and Up changes it. Which part that is does not matter, since the form
        // is compared with what the picker then reports.
        SetFocus(date);
        SendMessageW(date, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(date, WM_KEYDOWN, VK_UP, 0);
    });
    SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shownDate));
    const DateTime picked = dialog.dateStart.date;
    EXPECT_EQ(picked.year * 10000 + picked.month * 100 + picked.day,
              shownDate.wYear * 10000 + shownDate.wMonth * 100 + shownDate.wDay);
    // Without this, keys that changed nothing would pass the comparison above.
    EXPECT_NE(picked, (DateTime{2024, 3, 10, 14, 30, 0}));
    EXPECT_EQ(picked.hour * 100 + picked.minute, 1430);

    // A bold label; enabled states follow the form, and a frame's controls follow the frame.
    HWND note = child(window, "Note");
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(note, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_GE(font.lfWeight, FW_BOLD);
    ui.run([&] {
        // The check box's own enabled flag is not touched; it has to follow its frame.
        dialog.fraKind.enabled = false;
        dialog.Refresh();
    });
    EXPECT_FALSE(IsWindowEnabled(urgent));
    // The box has been ticked since the first click, so a click that got through would clear it.
    SendMessageW(urgent, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.chkUrgent.ticked, true);  // unchanged
    ui.run([&] {
        dialog.fraKind.enabled = true;
        dialog.Refresh();
    });
    EXPECT_TRUE(IsWindowEnabled(urgent));

    // Tab moves on to the next control (of a group of options, the chosen one), an access key clicks its
    // option, through the window's message loop.
    HWND focused = nullptr;
    ui.run([&] { SetFocus(urgent); });
    // Posted, because the message loop picks out dialog keys, and a sent message would go straight
    // to the control and bypass it.
    PostMessageW(urgent, WM_KEYDOWN, VK_TAB, 0);
    ui.settle();
    ui.run([&] { focused = GetFocus(); });
    EXPECT_EQ(focused, daily);
    // Bit 29 of the last argument says that Alt is held down.
    PostMessageW(daily, WM_SYSCHAR, 'o', 1 << 29);  // Alt+O
    ui.settle();
    EXPECT_EQ(dialog.optOnce.chosen, true);
    EXPECT_EQ(dialog.optDaily.chosen, false);

    // Enter presses the default button, which closes the dialog; the owner takes input again.
    PostMessageW(name, WM_KEYDOWN, VK_RETURN, 0);
    // Waits until showModal has returned on the window thread; the owner is enabled again by then.
    shown.back().get();
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_TRUE(IsWindowEnabled(ownerWindow->handle()));
    EXPECT_TRUE(ui.windowsTitled(dialog.caption).empty());
}

TEST_F(Win32Dialog, AModalWindowOpensAnotherAndEachClosesByItself) {
    SampleDialog second(t, *windows, "frmSecond");
    dialog.inner = &second;
    HWND first = showModal(dialog);
    ASSERT_NE(first, nullptr);

    // Posted, since a sent click would not return before the second dialog had closed.
    PostMessageW(child(first, "&More"), BM_CLICK, 0, 0);
    ui.settle();  // handled inside the second dialog's loop
    const auto found = ui.windowsTitled(second.caption);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_FALSE(IsWindowEnabled(ownerWindow->handle()));

    SendMessageW(found[0], WM_CLOSE, 0, 0);  // the close box
    ui.settle();
    EXPECT_FALSE(second.isLoaded());
    // Closing the second dialog frees just the window beneath it; the owner still waits for the
    // first.
    EXPECT_TRUE(IsWindowEnabled(first));
    EXPECT_FALSE(IsWindowEnabled(ownerWindow->handle()));

    SendMessageW(child(first, "OK"), BM_CLICK, 0, 0);
    shown.back().get();
    EXPECT_TRUE(IsWindowEnabled(ownerWindow->handle()));
}

TEST_F(Win32Dialog, AWindowShownWithoutBlockingIsShownOnceAndComesToTheFront) {
    ui.run([&] { windows->showModeless(dialog); });
    EXPECT_EQ(ui.windowsTitled(dialog.caption).size(), 1u);
    EXPECT_TRUE(IsWindowEnabled(ownerWindow->handle()));  // nothing waits for it
    // The form is already loaded, so this call must bring up its existing window and the count
    // stays at one.
    ui.run([&] { windows->showModeless(dialog); });
    EXPECT_EQ(ui.windowsTitled(dialog.caption).size(), 1u);

    SendMessageW(ui.windowsTitled(dialog.caption)[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(ui.windowsTitled(dialog.caption).empty());
    EXPECT_FALSE(dialog.isLoaded());
    ui.run([&] { windows->showModeless(dialog); });  // loaded afresh
    EXPECT_TRUE(dialog.isLoaded());
    EXPECT_EQ(ui.windowsTitled(dialog.caption).size(), 1u);
}

TEST_F(Win32Dialog, ANewWindowOpensWhereTheSystemPutsItUnlessItsFormGivesAPlace) {
    // The owner away from the screen's corner, so that a dialog placed over it would show.
    ui.run([&] {
        SetWindowPos(ownerWindow->handle(), nullptr, 300, 200, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
    POINT system{};
    // Asks the system for its default place with a window that is never shown, since the test
    // cannot know that place beforehand. CW_USEDEFAULT works for overlapped windows, so the probe
    // has neither WS_POPUP nor WS_CHILD.
    ui.run([&] {
        HWND probe = CreateWindowExW(WS_EX_DLGMODALFRAME, L"STATIC", L"", WS_CAPTION | WS_SYSMENU,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                     ownerWindow->handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        RECT r{};
        GetWindowRect(probe, &r);
        system = {r.left, r.top};
        DestroyWindow(probe);
    });
    SampleDialog placed(t, *windows, "frmPlaced");
    placed.screenPosition = TwipsPoint{200, 200};
    const int dpi = ownerWindow->dpi();
    // Built after the probe has run, because the table copies `system`.
    const std::pair<SampleDialog*, POINT> cases[] = {
        {&dialog, system},
        {&placed, {testing::pixels(200, dpi), testing::pixels(200, dpi)}},
    };
    for (const auto& [form, expected] : cases) {
        HWND window = showModal(*form);
        ASSERT_NE(window, nullptr);
        RECT r{};
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, expected.x) << form->name();
        EXPECT_EQ(r.top, expected.y) << form->name();
        SendMessageW(child(window, "OK"), BM_CLICK, 0, 0);
        // Each dialog is finished before the next one opens, so shown.back() is the one just
        // closed.
        shown.back().get();
    }
}

TEST_F(Win32Dialog, TheDatePickerShowsTheFormsPicture) {
    struct Case {
        const char* picture;
        const char* shown;
    };
    for (const Case c : {Case{"yyyy-MM-dd", "2024-03-10"}, Case{"dd/MM/yyyy", "10/03/2024"},
                         Case{"MM.dd.yyyy", "03.10.2024"}}) {
        // Set before the window is created, so the dialog is opened anew for each picture. The
        // form keeps its date meanwhile; day 10 and month 03 differ, so swapped parts would show.
        dialog.dateStart.format = c.picture;
        HWND window = showModal(dialog);
        ASSERT_NE(window, nullptr);
        HWND date = FindWindowExW(window, nullptr, DATETIMEPICK_CLASSW, nullptr);
        EXPECT_EQ(textOf(date), c.shown) << c.picture;
        SendMessageW(child(window, "OK"), BM_CLICK, 0, 0);
        shown.back().get();
    }
}

}  // namespace
}  // namespace pellucid
