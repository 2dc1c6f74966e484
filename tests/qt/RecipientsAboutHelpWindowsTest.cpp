#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "core/Files.h"
#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/OpenWindows.h"
#include "support/QtWindows.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

// The recipient review, the about box and the help window in real windows, opened from the main window (and
// the new-message dialog) by the Qt window service.

namespace pellucid {
namespace {

using testing::child;
using testing::screenshot;
using testing::shownWindowOf;
using testing::whenShown;

class ReviewAboutHelpWindows : public testing::OpenWindowsOnStandIn {
  protected:
    QAction* menuItem(QWidget& window, const char* name) {
        auto* action = window.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    void putHelpPageBesideTheProgram() {
        copyFileReplacing(pathFromUtf8(PELLUCID_HELP_PAGE), t.folder.path() / "Pellucid.htm");
    }
};

TEST_F(ReviewAboutHelpWindows, ReviewListsTheRecipientsWithCheckBoxes) {
    clickMessage(201);
    ASSERT_GT(main.gridMessages.CurrentRow(), 0);
    whenShown("frmReviewRecipients", [&](FormWindow& review) {
        EXPECT_EQ(review.windowTitle(), "Review Message Recipients");
        EXPECT_EQ(review.windowModality(), Qt::ApplicationModal);
        auto* grid = child<GridView>(review, "gridRecipients");
        QAbstractItemModel& model = *grid->model();
        EXPECT_EQ(model.rowCount(), quorum ? 7 : 6);
        EXPECT_EQ(model.headerData(4, Qt::Horizontal).toString(), "Listened");
        int heard = 0;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex listened = model.index(r, 4);
            EXPECT_FALSE(model.data(listened, Qt::DisplayRole).isValid()) << r;  // a box, no text
            const QVariant state = model.data(listened, Qt::CheckStateRole);
            ASSERT_TRUE(state.isValid()) << r;
            if (state.toInt() == Qt::Checked) {
                ++heard;
                EXPECT_TRUE(model.index(r, 0).data().toString() == "Alice" ||
                            model.index(r, 0).data().toString() == "Bob");
            }
        }
        EXPECT_EQ(heard, 2);
        // The button stays in the lower right corner, under the grid.
        auto* exit = child<QPushButton>(review, "cmdExit");
        EXPECT_GT(exit->y(), grid->geometry().bottom());
        EXPECT_LE(exit->geometry().right(), review.centralWidget()->width());
        screenshot(review, "frmReviewRecipients");
        QTest::mouseClick(exit, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(mainWindow, "cmdReviewRecipients"),
                      Qt::LeftButton);  // until it closes
    EXPECT_FALSE(main.frmReviewRecipients.isLoaded());
    EXPECT_TRUE(t.person.messages.empty());
}

// The about box on the system's window colour; its language menu at the mouse pointer; Enter presses OK.
TEST_F(ReviewAboutHelpWindows, AboutShowsTheVersionItsLanguageMenuAndEnterPressesOk) {
    whenShown("frmAbout", [&](FormWindow& about) {
        EXPECT_EQ(about.windowTitle(), "Halvo Pellucid");
        auto* version = child<QLabel>(about, "lblVersion");
        EXPECT_EQ(version->text(), " 1.0 Build 7");
        EXPECT_TRUE(child<QLabel>(about, "lblVersionTitle")->font().bold());
        screenshot(about, "frmAbout");
        // Behind the window's controls and its labels' text: the colour a style gives to the background of
        // text (Base), not that of dialogs (Window).
        const QColor windowColour = QApplication::palette().color(QPalette::Base);
        ASSERT_NE(windowColour, QApplication::palette().color(QPalette::Window));
        const QImage shot = about.grab().toImage();
        EXPECT_EQ(shot.pixelColor(2, 2), windowColour);
        const QRect label = version->geometry();
        EXPECT_EQ(shot.pixelColor(about.centralWidget()->mapTo(&about, label.topRight() - QPoint(1, -1))),
                  windowColour);

        // The link pops up the language menu where the pointer is; its one item is chosen.
        auto* link = child<QLabel>(about, "lblChangeLanguage");
        const QPoint pointer = link->mapToGlobal(QPoint(link->width() / 2, link->height() / 2));
        QCursor::setPos(pointer);
        QTimer::singleShot(50, [pointer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->pos(), pointer);
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text(), "no languages loaded");
            QAction* item = menu->actions()[0];
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        emit link->linkActivated("#");
        EXPECT_TRUE(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Return);
        EXPECT_FALSE(about.isVisible());
    });
    menuItem(mainWindow, "mnuAbout")->trigger();  // until it closes
    EXPECT_TRUE(main.frmAbout.isLoaded());        // OK hid it
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_TRUE(t.person.messages.empty());
}

TEST_F(ReviewAboutHelpWindows, HelpShowsTheGuideBesideTheMainWindow) {
    putHelpPageBesideTheProgram();
    menuItem(mainWindow, "mnuHelp")->trigger();
    FormWindow* help = shownWindowOf("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the main window stays usable
    auto* page = child<QTextBrowser>(*help, "browserHelp");
    EXPECT_TRUE(page->toPlainText().contains("Reviewing recipients"))
        << page->toPlainText().left(200).toStdString();
    EXPECT_EQ(page->geometry().topLeft(), QPoint(7, 0));  // 100 twips from the left, 1 from the top
    screenshot(*help, "frmHelp");

    menuItem(mainWindow, "mnuHelp")->trigger();  // open already: the same window
    EXPECT_EQ(shownWindowOf("frmHelp"), help);
    help->close();  // its close box
    EXPECT_FALSE(main.frmHelp.isLoaded());
    EXPECT_FALSE(help->isVisible());
}

// Without its page beside the program the window says so and offers the web browser, as the form decides.
TEST_F(ReviewAboutHelpWindows, HelpWithoutItsPageOffersTheWebBrowser) {
    menuItem(mainWindow, "mnuHelp")->trigger();
    FormWindow* help = shownWindowOf("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(child<QTextBrowser>(*help, "browserHelp")->isVisible());
    auto* unavailable = child<QLabel>(*help, "lblPageUnavailable");
    EXPECT_TRUE(unavailable->isVisible());
    EXPECT_EQ(unavailable->text(), "The help page cannot be shown in this window.");
    auto* link = child<QLabel>(*help, "lnkOpenInBrowser");
    EXPECT_TRUE(link->isVisible());
    EXPECT_TRUE(link->text().contains("Open the help page in your web browser"));
    screenshot(*help, "frmHelpNotFound");
    emit link->linkActivated("#");
    EXPECT_EQ(t.desktop.openedAddresses, std::vector<std::string>{helpPageAddress(t.folder.path())});
}

TEST_F(ReviewAboutHelpWindows, HelpFromTheNewMessageDialogCanBeUsedAndClosed) {
    putHelpPageBesideTheProgram();
    menuItem(mainWindow, "mnuHelp")->trigger();  // already open beside the main window
    whenShown("frmSendNew", [&](FormWindow& dialog) {
        menuItem(dialog, "mnuHelp")->trigger();
        FormWindow* help = shownWindowOf("frmHelp");
        ASSERT_NE(help, nullptr);
        // Over the modal dialog the help window is modal itself, so it is not blocked.
        EXPECT_EQ(QApplication::activeModalWidget(), help);
        help->close();
        EXPECT_FALSE(main.frmHelp.isLoaded());
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);

        menuItem(dialog, "mnuHelp")->trigger();  // opened afresh from the dialog
        help = shownWindowOf("frmHelp");
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), help);
        help->close();
        QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(mainWindow, "cmdAddNew"), Qt::LeftButton);  // until it closes
    menuItem(mainWindow, "mnuHelp")->trigger();  // from the main window again: blocks nothing
    FormWindow* help = shownWindowOf("frmHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
}

// A dialog opened while the help window was the active one (the person clicked it while a command ran) must
// outlive the help window: closed and opened afresh from the dialog, the help window is a new window.
TEST_F(ReviewAboutHelpWindows, ADialogOpenedOverTheHelpWindowOutlivesIt) {
    putHelpPageBesideTheProgram();
    menuItem(mainWindow, "mnuHelp")->trigger();
    FormWindow* first = shownWindowOf("frmHelp");
    ASSERT_NE(first, nullptr);
    first->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), first);
    bool reopened = false;
    whenShown("frmSendNew", [&](FormWindow& dialog) {
        FormWindow* help = shownWindowOf("frmHelp");
        ASSERT_NE(help, nullptr);
        help->close();
        menuItem(dialog, "mnuHelp")->trigger();  // a new help window
        FormWindow* again = shownWindowOf("frmHelp");
        reopened = again != nullptr;
        // Opened from a modal dialog, the help window is modal itself: the dialog takes input after it.
        if (again) again->close();
        QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
    });
    main.cmdAddNew.click();  // as its access key does, with the help window still the active one
    EXPECT_TRUE(reopened);
}

}  // namespace
}  // namespace pellucid
