/*
 * Checks the help window from the address it loads to its layout. The main window's menu or a
 * direct modeless showing opens it, and the tests then act on its controls as the person or the
 * page control would. A load sets the address and the visible controls, so what a test changes
 * lasts until the window is closed and loaded again. The resize test calls the form directly and
 * needs no window.
 */
#include "about/HelpForm.h"

#include <gtest/gtest.h>

#include "core/Files.h"
#include "create/SendNewForm.h"
#include "mainwindow/MainForm.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

TEST(HelpPage, AddressIsTheFileBesideTheProgram) {
#ifdef _WIN32
    // The folder is joined as it stands, with the system's separator and no escaping, so a blank
    // in it stays a blank. The third slash of the other system's address is the folder's own
    // leading one.
    EXPECT_EQ(helpPageAddress(pathFromUtf8("C:\\Tools")), "file://C:\\Tools\\Pellucid.htm");
#else
    EXPECT_EQ(helpPageAddress(pathFromUtf8("/opt/Halvo Tools")), "file:///opt/Halvo Tools/Pellucid.htm");
#endif
}

TEST(HelpWindow, OpensWithoutBlockingAndComesBackUnchangedUntilClosed) {
    testing::TestProgram t;  // no help page in the program's folder: the window opens all the same
    MainForm main(t.program);
    HelpForm& help = main.frmHelp;
    const std::string address = "file://" + utf8Of(t.folder.path()) + kPathSeparator + "Pellucid.htm";
    main.mnuHelp.click();
    EXPECT_EQ(t.windows.shownModeless, std::vector<std::string>{"frmHelp"});
    EXPECT_TRUE(t.windows.shownModal.empty());
    EXPECT_EQ(help.browserHelp.kind(), ControlKind::Page);
    EXPECT_EQ(help.browserHelp.address, address);
    EXPECT_TRUE(t.person.messages.empty());

    // A marker that only a fresh load would overwrite, which tells a window brought back from one
    // loaded again.
    help.browserHelp.address = "followed a link";
    main.mnuHelp.click();  // still open: not loaded again
    EXPECT_EQ(help.browserHelp.address, "followed a link");
    help.closeBox();
    EXPECT_FALSE(help.isLoaded());
    main.mnuHelp.click();
    EXPECT_EQ(help.browserHelp.address, address);
}

TEST(HelpWindow, WhereNoPageCanBeShownItOffersTheWebBrowser) {
    testing::TestProgram t;
    HelpForm help(t.program);
    t.program.platform.windows.showModeless(help);
    EXPECT_FALSE(help.lnkOpenInBrowser.visible);
    // Plays the page control reporting that it cannot show pages. The form then swaps the page for
    // the label and the link, and the link hands the same address to the desktop.
    help.browserHelp.unavailable();
    EXPECT_FALSE(help.browserHelp.visible);
    EXPECT_TRUE(help.lblPageUnavailable.visible);
    EXPECT_EQ(help.lnkOpenInBrowser.caption, "Open the help page in your web browser");
    help.lnkOpenInBrowser.click();
    EXPECT_EQ(t.desktop.openedAddresses, std::vector<std::string>{help.browserHelp.address});

    help.closeBox();  // the next window may well show pages
    t.program.platform.windows.showModeless(help);
    EXPECT_TRUE(help.browserHelp.visible);
    EXPECT_FALSE(help.lnkOpenInBrowser.visible);
}

TEST(HelpWindow, ResizePutsThePageOneTwipBelowTheTopDownToTheMinimum) {
    testing::TestProgram t;
    HelpForm help(t.program);
    struct Case {
        TwipsSize outer;
        std::optional<TwipsSize> request;
        TwipsRect page;
    };
    // The last two numbers of a page are the outer width less 200 and the outer height less 400:
    // 9435 gives 9235 and 7950 gives 7550. Below the minimum of 2500 by 2400 each side is raised
    // by itself and the form asks for that size, so 2000 by 5000 becomes 2500 by 5000 and the page
    // is laid out for it, 2300 by 4600.
    const Case cases[] = {
        {{9435, 7950}, std::nullopt, {100, 1, 9235, 7550}},
        {{2500, 2400}, std::nullopt, {100, 1, 2300, 2000}},
        {{2000, 5000}, TwipsSize{2500, 5000}, {100, 1, 2300, 4600}},
        {{10, 10}, TwipsSize{2500, 2400}, {100, 1, 2300, 2000}},
    };
    for (const Case& c : cases) {
        help.resize(c.outer, false);
        EXPECT_EQ(help.outerSizeRequest, c.request) << c.outer.width;
        EXPECT_EQ(help.browserHelp.rect, c.page) << c.outer.width;
    }
    help.resize({10, 10}, true);  // minimized: nothing moves
    EXPECT_EQ(help.browserHelp.rect, cases[3].page);
    EXPECT_EQ(help.minimumOuterSize, (TwipsSize{2500, 2400}));
    EXPECT_EQ(help.style, WindowStyle::Sizable);
}

TEST(HelpWindow, NewMessageDialogOpensHelpAndAbout) {
    testing::TestProgram t;
    MainForm main(t.program);
    t.windows.answers["frmSendNew"] = [](Form& shown) {
        auto& dialog = static_cast<SendNewForm&>(shown);
        dialog.mnuHelp.click();
        dialog.mnuAbout.click();
    };
    main.cmdAddNew.click();
    EXPECT_EQ(t.windows.shownModeless, std::vector<std::string>{"frmHelp"});
    // The about box opens while the new-message dialog is still up, so the dialog is recorded
    // first.
    EXPECT_EQ(t.windows.shownModal, (std::vector<std::string>{"frmSendNew", "frmAbout"}));
}

}  // namespace
}  // namespace pellucid
