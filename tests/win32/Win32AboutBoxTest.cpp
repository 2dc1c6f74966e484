#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "about/AboutForm.h"
#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"

namespace pellucid {
namespace {

// A window of the program beside the about box: the dialog colour.
class PlainDialog : public Form {
  public:
    explicit PlainDialog(testing::TestProgram& t)
        : Form("frmPlain", t.person, t.program.gate),
          lblText(*this, "lblText", "Text", {120, 120, 1800, 195}),
          chkBox(*this, "chkBox", "Box", {120, 480, 1800, 255}) {
        caption = "Plain";
        clientSize = {3000, 1500};
    }
    Label lblText;
    CheckBox chkBox;
};

// The about box in a window of its own, loaded as the window service would.
class Win32AboutBox : public ::testing::Test {
  protected:
    void SetUp() override {
        ui.run([this] {
            about.load();
            window = std::make_unique<Win32FormWindow>(about);
            window->show();
        });
    }
    void TearDown() override {
        ui.run([this] { window.reset(); });
    }

    testing::UiThread ui;
    testing::TestProgram t;
    AboutForm about{t.program};
    std::unique_ptr<Win32FormWindow> window;
};

COLORREF brushColour(HBRUSH brush) {
    LOGBRUSH description{};
    GetObjectW(brush, sizeof description, &description);
    return description.lbColor;
}

// What a window paints behind its controls, and behind the text of one of them: the window erases a small
// picture of its own, and the control asks for its colours as it would when it paints.
struct Colours {
    COLORREF window;
    COLORREF textBrush;
    COLORREF textBack;
};
Colours coloursOf(HWND window, HWND control) {
    BITMAPINFO picture{};
    picture.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &picture, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Colours colours{};
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    colours.window = GetPixel(dc, 4, 4);
    SetBkColor(dc, RGB(1, 2, 3));
    colours.textBrush = brushColour(reinterpret_cast<HBRUSH>(SendMessageW(
        window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))));
    colours.textBack = GetBkColor(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return colours;
}

TEST_F(Win32AboutBox, TheAboutBoxAndItsLabelsHaveTheWindowColourOtherWindowsTheDialogColour) {
    ASSERT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_BTNFACE));
    const COLORREF windowColour = GetSysColor(COLOR_WINDOW);
    for (const Control* label : std::initializer_list<const Control*>{
             &about.lblVersionTitle, &about.lblVersion, &about.lblChangeLanguage}) {
        const Colours c = coloursOf(window->handle(), window->controlHandle(*label));
        EXPECT_EQ(c.window, windowColour);
        EXPECT_EQ(c.textBrush, windowColour) << label->name();
        EXPECT_EQ(c.textBack, windowColour) << label->name();
    }

    PlainDialog plain(t);
    std::unique_ptr<Win32FormWindow> plainWindow;
    ui.run([&] {
        plain.load();
        plainWindow = std::make_unique<Win32FormWindow>(plain);
        plainWindow->show();
    });
    const COLORREF dialogColour = GetSysColor(COLOR_BTNFACE);
    for (const Control* label : std::initializer_list<const Control*>{&plain.lblText, &plain.chkBox}) {
        const Colours c = coloursOf(plainWindow->handle(), plainWindow->controlHandle(*label));
        EXPECT_EQ(c.window, dialogColour);
        EXPECT_EQ(c.textBrush, dialogColour) << label->name();
        EXPECT_EQ(c.textBack, dialogColour) << label->name();
    }
    ui.run([&] { plainWindow.reset(); });
}

// "Change Language" opens the language menu at the mouse pointer; opened while the pointer is not over the
// window (from the keyboard), under the link.
TEST_F(Win32AboutBox, TheLanguageMenuPopsUpAtTheMousePointer) {
    HWND link = window->controlHandle(about.lblChangeLanguage);
    RECT box{};
    RECT linkRect{};
    GetWindowRect(window->handle(), &box);
    GetWindowRect(link, &linkRect);
    struct Case {
        POINT pointer;
        POINT menu;
    };
    const POINT inside{box.right - 40, box.top + 40};  // far from the link
    const POINT outside{box.right + 60, box.bottom + 60};
    for (const Case& c : {Case{inside, inside}, Case{outside, {linkRect.left, linkRect.bottom}}}) {
        ASSERT_TRUE(SetCursorPos(c.pointer.x, c.pointer.y));
        auto clicked = ui.start([&] {
            NMHDR click{link, static_cast<UINT_PTR>(GetDlgCtrlID(link)), static_cast<UINT>(NM_CLICK)};
            SendMessageW(window->handle(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
        });
        HWND menu = FindWindowW(L"#32768", nullptr);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(IsWindowVisible(menu));
        RECT shownAt{};
        GetWindowRect(menu, &shownAt);
        EXPECT_EQ(shownAt.left, c.menu.x) << "pointer at " << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(shownAt.top, c.menu.y) << "pointer at " << c.pointer.x << "," << c.pointer.y;
        ui.run([] { EndMenu(); });
        clicked.get();
    }
}

}  // namespace
}  // namespace pellucid
