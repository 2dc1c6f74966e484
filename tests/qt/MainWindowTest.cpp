/*
 * Compares the main window's Qt widgets, found by their object names, with the state of the form
 * behind them. The window is built together with the form, before SetUp starts the form, so what
 * start-up loads has to reach widgets that already exist. From there the tests go both ways:
 * mouse, menu and keys in, then the form is read; or form fields changed, then the widgets are
 * read. Layout is checked in twips on the form and in pixels on the screen. The icon test at the
 * end needs no window.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "messages/MessageCommands.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/Look.h"
#include "qt/QtPerson.h"
#include "support/QtWindows.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

// The main window past start-up on the stand-in of this run's family.
class MainWindowTest : public testing::OnStandIn {
  protected:
    void SetUp() override {
        testing::OnStandIn::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a form
        // that did not start.
        ASSERT_TRUE(form.startUp());
    }
    template <class T>
    T* find(const char* name) {
        // An ASSERT macro cannot be used in a function that returns a value. A missing widget is
        // therefore reported by name, and null still goes back to the caller.
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The order of these three matters: each is built from the one before it and is destroyed
    // before it.
    testing::TestProgram t{testing::standInRegistry()};
    MainForm form{t.program};
    FormWindow window{form};
};

TEST_F(MainWindowTest, ControlsAsDesigned) {
    EXPECT_EQ(window.windowTitle(), "Pellucid");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(find<QLabel>("lblPendingMessages")->text(), "Pending broadcast messages:");
    const std::pair<const char*, const char*> buttons[] = {{"cmdDeleteMessage", "&Delete Message"},
                                                           {"cmdReviewRecipients", "&Review Recipients"},
                                                           {"cmdAddNew", "&Add New Message"},
                                                           {"cmdListen", "&Listen to Message"},
                                                           {"cmdExit", "E&xit"}};
    for (const auto& [name, caption] : buttons) EXPECT_EQ(find<QPushButton>(name)->text(), caption);
    EXPECT_TRUE(find<QPushButton>("cmdListen")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("cmdExit")->isEnabled());

    // Flattens the menu bar into one string, with a dash for each separator, so that a single
    // comparison covers names, order and grouping.
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions()) items << (item->isSeparator() ? "-" : item->text());
        menus << menu->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus.join(" | ").toStdString(),
              "File: Refresh, -, View logs directory, -, Exit | Help: About, -, Help");
}

TEST_F(MainWindowTest, GridShowsTheMessages) {
    auto* grid = find<GridView>("gridMessages");
    EXPECT_EQ(grid->model()->rowCount(), testing::standInIsQuorum() ? 14 : 12);
    EXPECT_EQ(grid->model()->columnCount(), 5);  // the hidden ObjectID is no column of the view
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
}

TEST_F(MainWindowTest, ResizingKeepsTheButtonsUnderTheGridAndExitInTheCorner) {
    window.show();
    window.resize(900, 500);
    QApplication::processEvents();
    const TwipsSize outer = window.outerSizeTwips();
    auto* grid = find<GridView>("gridMessages");
    auto* exit = find<QPushButton>("cmdExit");
    auto* del = find<QPushButton>("cmdDeleteMessage");
    // A pixel is 15 twips, and adding 7 before the whole-number division rounds to the nearest
    // pixel. For an outer width of 7200 the grid gets 6990 twips: 6997 / 15 gives 466.
    EXPECT_EQ(grid->width(), (outer.width - 210 + 7) / 15);
    EXPECT_EQ(del->y(), (outer.height - 1875 + 7) / 15);
    EXPECT_EQ(exit->x(), (outer.width - 1185 + 7) / 15);
    EXPECT_LT(grid->geometry().bottom(), del->y());

    window.resize(100, 100);  // below the minimum: snaps back
    QApplication::processEvents();
    // One pixel of slack, because a window's size is a whole number of pixels: 3200 twips lie
    // between 213 pixels (3195) and 214 (3210).
    EXPECT_GE(window.outerSizeTwips().width, 7200 - 15);
    EXPECT_GE(window.outerSizeTwips().height, 3200 - 15);
}

TEST_F(MainWindowTest, AtTheMinimumSizeTheControlsTakeTheirPlaces) {
    window.show();
    window.resize(100, 100);
    QApplication::processEvents();
    // 3200 twips are no whole number of pixels: the window comes as near as it can and is laid out for 3200.
    EXPECT_EQ(form.gridMessages.rect, (TwipsRect{60, 420, 6990, 800}));
    // The distance from the bottom edge is the same as in the resizing test: 3200 - 1875 = 1325.
    EXPECT_EQ(form.cmdDeleteMessage.rect.top, 1325);
    EXPECT_EQ(form.cmdExit.rect, (TwipsRect{6015, 2045, 1035, 435}));
    // The same rectangle in pixels, each number rounded by itself: 60 / 15 = 4, 420 / 15 = 28,
    // (6990 + 7) / 15 = 466 and (800 + 7) / 15 = 53.
    EXPECT_EQ(find<GridView>("gridMessages")->geometry(), QRect(4, 28, 466, 53));
    EXPECT_EQ(find<QPushButton>("cmdExit")->geometry(), QRect(401, 136, 69, 29));
}

TEST_F(MainWindowTest, FocusActivationAndAClosedBoxSelectNoRowButAClickDoes) {
    window.show();
    auto* grid = find<GridView>("gridMessages");
    window.activateWindow();
    QApplication::processEvents();
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_Tab);
    QApplication::processEvents();
    // A message box over the window closes and gives the focus back.
    QTimer::singleShot(0, [] {
        // The box is made inside the call below, so it has to be looked up among the top-level
        // windows. Other windows fail the cast and stay open.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top)) box->accept();
    });
    QtPerson().showMessage("closing at once");
    QApplication::processEvents();
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);
    EXPECT_FALSE(grid->selectionModel()->hasSelection());

    // visualRect answers in the viewport's coordinates, so the click has to go to the viewport and
    // not to the grid around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 0)).center());
    // The form counts rows from 1 and uses 0 for no row, so the view's row 2 is the form's row 3.
    EXPECT_EQ(form.gridMessages.CurrentRow(), 3);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
}

TEST_F(MainWindowTest, ExitButtonEndsTheProgram) {
    QTest::mouseClick(find<QPushButton>("cmdExit"), Qt::LeftButton);
    // Exactly 1, so a click that ended the program twice would fail as well.
    EXPECT_EQ(t.life.ended, 1);
}

TEST_F(MainWindowTest, RefreshFromTheMenuClearsTheSelection) {
    // Start-up leaves no row selected. Without this line a refresh that clears nothing would pass
    // too.
    form.gridMessages.SetCurrentRow(2);
    find<QAction>("mnuRefresh")->trigger();
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);
    EXPECT_FALSE(find<GridView>("gridMessages")->selectionModel()->hasSelection());
}

TEST_F(MainWindowTest, AMenuItemThatTheFormTurnsOffIsOffOnTheScreen) {
    form.mnuViewLogs.enabled = false;
    form.mnuViewLogs.caption = "Logs";
    // The fields are changed on the form alone; the widgets are read only after Refresh.
    form.Refresh();
    EXPECT_FALSE(find<QAction>("mnuViewLogs")->isEnabled());
    EXPECT_EQ(find<QAction>("mnuViewLogs")->text(), "Logs");
}

// The icon comes from the program's resources, drawn in the build by the script that draws the Windows
// program's icon, and read through Qt's own .ico reader.
TEST(ProgramIcon, IsReadFromTheResourcesInEachSize) {
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    // 32 × 32 is one of the sizes checked above, so the request can be met without scaling a
    // neighbouring size.
    const QImage image = icon.pixmap(32, 32).toImage();
    EXPECT_EQ(image.pixelColor(16, 4), QColor(0x1f, 0x6f, 0xb2));  // the blue square
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);                  // outside its rounded corner
}

}  // namespace
}  // namespace pellucid
