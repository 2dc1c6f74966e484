#include "win32/Win32FormWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

#include "about/HelpForm.h"
#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32WebPage.h"

namespace pellucid {
namespace {

// Where the system cannot show pages in a window (Wine without its HTML engine), the help window says so and
// offers the web browser instead.
TEST(Win32HelpWindow, WithoutAnHtmlEngineItOffersTheWebBrowser) {
    testing::UiThread ui;
    std::unique_ptr<testing::TestProgram> t;
    std::unique_ptr<HelpForm> help;
    std::unique_ptr<Win32FormWindow> window;
    bool pagesShown = true;
    ui.run([&] {
        pagesShown = Win32WebPage::create(GetDesktopWindow(), 1) != nullptr;
        t = std::make_unique<testing::TestProgram>();
        help = std::make_unique<HelpForm>(t->program);
        t->program.platform.windows.showModeless(*help);  // loads it
        window = std::make_unique<Win32FormWindow>(*help);
        window->show();
    });
    if (pagesShown) {
        ui.run([&] { window.reset(); });
        GTEST_SKIP() << "this system shows pages in a window";
    }
    ui.settle();  // the window has told the form which page it cannot show
    HWND link = window->controlHandle(help->lnkOpenInBrowser);
    EXPECT_TRUE(IsWindowVisible(link));
    EXPECT_TRUE(IsWindowVisible(window->controlHandle(help->lblPageUnavailable)));
    EXPECT_FALSE(IsWindowVisible(window->controlHandle(help->browserHelp)));

    ui.run([&] {
        NMHDR click{link, static_cast<UINT_PTR>(GetDlgCtrlID(link)), static_cast<UINT>(NM_CLICK)};
        SendMessageW(window->handle(), WM_NOTIFY, click.idFrom, reinterpret_cast<LPARAM>(&click));
    });
    EXPECT_EQ(t->desktop.openedAddresses, std::vector<std::string>{help->browserHelp.address});
    ui.run([&] {
        window.reset();
        help.reset();
        t.reset();
    });
}

}  // namespace
}  // namespace pellucid
