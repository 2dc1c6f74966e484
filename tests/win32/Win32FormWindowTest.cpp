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
        : Form(std::move(name), t.person, t.program.gate), windows_(windows) {
        caption = "Sample " + this->name();
        clientSize = {4800, 3000};
        style = WindowStyle::FixedDialog;
        add("fraKind", ControlKind::Frame, "Kind", {120, 120, 2400, 1500});
        add("chkUrgent", ControlKind::CheckBox, "&Urgent", {120, 240, 2000, 255}, "fraKind");
        add("optOnce", ControlKind::OptionButton, "&Once", {120, 600, 2000, 255}, "fraKind");
        control("optOnce").value = 1;
        add("optDaily", ControlKind::OptionButton, "&Daily", {120, 960, 2000, 255}, "fraKind");
        add("dateStart", ControlKind::DatePicker, "", {2700, 240, 1800, 315});
        control("dateStart").date = {2024, 3, 10, 14, 30, 0};
        control("dateStart").minDate = {2024, 3, 1};
        add("txtName", ControlKind::TextBox, "", {2700, 720, 1800, 315});
        add("lblNote", ControlKind::Label, "Note", {2700, 1200, 1800, 195});
        control("lblNote").bold = true;
        add("cmdMore", ControlKind::Button, "&More", {1800, 2400, 1200, 375});
        add("cmdOK", ControlKind::Button, "OK", {3300, 2400, 1200, 375});
        control("cmdOK").isDefault = true;
        on("cmdOK", "cmdOK_Click", [this] { Unload(); });
        on("chkUrgent", "chkUrgent_Click", [this] { ++urgentClicks; });
        on("cmdMore", "cmdMore_Click", [this] {
            if (inner) windows_.showModal(*inner);
        });
    }

    SampleDialog* inner = nullptr;  // what More shows modally
    int urgentClicks = 0;

  private:
    void add(const char* name, ControlKind kind, const char* text, TwipsRect rect, const char* parent = "") {
        Control c;
        c.name = name;
        c.kind = kind;
        c.caption = text;
        c.rect = rect;
        c.parent = parent;
        controls.push_back(c);
    }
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
    void SetUp() override {
        ui.run([this] {
            ownerWindow = std::make_unique<Win32FormWindow>(owner);
            ownerWindow->show();
        });
    }
    void TearDown() override {
        ui.run([this] {
            ownerWindow.reset();
            windows.reset();
        });
    }

    // Shows a dialog modally from the window thread; returns its window once its loop runs.
    HWND showModal(SampleDialog& form) {
        shown.push_back(ui.start([this, &form] { windows->showModal(form); }));
        const auto found = ui.windowsTitled(form.caption);
        return found.size() == 1 ? found[0] : nullptr;
    }
    int px(int twips) const { return pixelsAt(twips, ownerWindow->dpi()); }

    testing::UiThread ui;
    testing::TestProgram t;
    std::unique_ptr<Win32WindowService> windows = std::make_unique<Win32WindowService>();
    OwnerForm owner{t};
    SampleDialog dialog{t, *windows};
    std::unique_ptr<Win32FormWindow> ownerWindow;
    std::vector<std::future<void>> shown;
};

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
    EXPECT_EQ(placeOf(urgent).left, px(240));
    EXPECT_EQ(placeOf(urgent).top, px(360));

    // Check box and option buttons: the person's click reaches the form, and the form's value the screen.
    EXPECT_EQ(SendMessageW(urgent, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(urgent, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.control("chkUrgent").value, 1);
    EXPECT_EQ(dialog.urgentClicks, 1);
    EXPECT_EQ(SendMessageW(urgent, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(once, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(daily, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.control("optDaily").value, 1);
    EXPECT_EQ(dialog.control("optOnce").value, 0);
    EXPECT_EQ(SendMessageW(daily, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(once, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // Text box: typing reaches the form; the form's text shows.
    HWND name = FindWindowExW(window, nullptr, L"Edit", nullptr);
    ASSERT_NE(name, nullptr);
    SendMessageW(name, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"Zoë"));
    EXPECT_EQ(dialog.control("txtName").text, "Zoë");
    ui.run([&] {
        dialog.control("txtName").text = "Bob";
        dialog.control("txtName").readOnly = true;
        dialog.Refresh();
    });
    EXPECT_EQ(textOf(name), "Bob");
    EXPECT_TRUE(GetWindowLongPtrW(name, GWL_STYLE) & ES_READONLY);

    // Date picker: the form's date and earliest date; a date the person picks keeps the form's time of day.
    HWND date = FindWindowExW(window, nullptr, DATETIMEPICK_CLASSW, nullptr);
    ASSERT_NE(date, nullptr);
    SYSTEMTIME shownDate{};
    ASSERT_EQ(SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shownDate)), GDT_VALID);
    EXPECT_EQ(shownDate.wYear * 10000 + shownDate.wMonth * 100 + shownDate.wDay, 20240310);
    SYSTEMTIME range[2]{};
    EXPECT_TRUE(SendMessageW(date, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)) & GDTR_MIN);
    EXPECT_EQ(range[0].wYear * 10000 + range[0].wMonth * 100 + range[0].wDay, 20240301);
    ui.run([&] {
        SetFocus(date);
        SendMessageW(date, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(date, WM_KEYDOWN, VK_UP, 0);
    });
    SendMessageW(date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shownDate));
    const DateTime picked = dialog.control("dateStart").date;
    EXPECT_EQ(picked.year * 10000 + picked.month * 100 + picked.day,
              shownDate.wYear * 10000 + shownDate.wMonth * 100 + shownDate.wDay);
    EXPECT_NE(picked, (DateTime{2024, 3, 10, 14, 30, 0}));
    EXPECT_EQ(picked.hour * 100 + picked.minute, 1430);

    // A bold label; enabled states follow the form, and a frame's controls follow the frame.
    HWND note = child(window, "Note");
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(note, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_GE(font.lfWeight, FW_BOLD);
    ui.run([&] {
        dialog.control("fraKind").enabled = false;
        dialog.Refresh();
    });
    EXPECT_FALSE(IsWindowEnabled(urgent));
    SendMessageW(urgent, BM_CLICK, 0, 0);
    EXPECT_EQ(dialog.control("chkUrgent").value, 1);  // unchanged
    ui.run([&] {
        dialog.control("fraKind").enabled = true;
        dialog.Refresh();
    });
    EXPECT_TRUE(IsWindowEnabled(urgent));

    // Tab moves on to the next control (of a group of options, the chosen one), an access key clicks its
    // option, through the window's message loop.
    HWND focused = nullptr;
    ui.run([&] { SetFocus(urgent); });
    PostMessageW(urgent, WM_KEYDOWN, VK_TAB, 0);
    ui.settle();
    ui.run([&] { focused = GetFocus(); });
    EXPECT_EQ(focused, daily);
    PostMessageW(daily, WM_SYSCHAR, 'o', 1 << 29);  // Alt+O
    ui.settle();
    EXPECT_EQ(dialog.control("optOnce").value, 1);
    EXPECT_EQ(dialog.control("optDaily").value, 0);

    // Enter presses the default button, which closes the dialog; the owner takes input again.
    PostMessageW(name, WM_KEYDOWN, VK_RETURN, 0);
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

    PostMessageW(child(first, "&More"), BM_CLICK, 0, 0);
    ui.settle();  // handled inside the second dialog's loop
    const auto found = ui.windowsTitled(second.caption);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(first));
    EXPECT_FALSE(IsWindowEnabled(ownerWindow->handle()));

    SendMessageW(found[0], WM_CLOSE, 0, 0);  // the close box
    ui.settle();
    EXPECT_FALSE(second.isLoaded());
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
    ui.run([&] { windows->showModeless(dialog); });
    EXPECT_EQ(ui.windowsTitled(dialog.caption).size(), 1u);

    SendMessageW(ui.windowsTitled(dialog.caption)[0], WM_CLOSE, 0, 0);
    EXPECT_TRUE(ui.windowsTitled(dialog.caption).empty());
    EXPECT_FALSE(dialog.isLoaded());
    ui.run([&] { windows->showModeless(dialog); });  // loaded afresh
    EXPECT_TRUE(dialog.isLoaded());
    EXPECT_EQ(ui.windowsTitled(dialog.caption).size(), 1u);
}

}  // namespace
}  // namespace pellucid
