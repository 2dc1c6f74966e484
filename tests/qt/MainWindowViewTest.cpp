/*
 * Checks MainWindowView, built over a form that starts on a fixed registry text, by the widgets'
 * texts, their geometry and the form's current row. Each test gets its own program, form and view,
 * made in that order, and the form starts only after the view exists. Input goes in through the
 * widgets and the result is read from both the form and the grid's selection. A separate test at
 * the end covers QtDesktop: it puts a script in front of the real file manager by changing PATH
 * for the whole process, and puts PATH back before the final comparison.
 */
#include "qt/MainWindowView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

// Registry content in the text form of an export file, with a version and a build number under one
// key. The fixture passes it to TestProgram.
const char* kClassicRegistry =
    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Silver Crane]\n\"Version Number\"=dword:00040000\n"
    "\"Build Number\"=dword:00050123\n";

class MainWindowViewTest : public testing::On4x {
  protected:
    void SetUp() override {
        testing::On4x::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the form
        // would still start, and could report a failure for a test that is meant to be skipped.
        if (IsSkipped()) return;
        ASSERT_TRUE(form.startUp());
    }
    template <class T>
    T* find(const char* name) {
        // The expectation prints the name that was not found; the null pointer is returned all the
        // same, since only a void function may use ASSERT.
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The form takes its program from t and the view takes the form, so the members must stay in
    // this order.
    testing::TestProgram t{kClassicRegistry};
    MainForm form{t.program};
    MainWindowView window{form};
};

TEST_F(MainWindowViewTest, ControlsAsDesigned) {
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

    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : menu->menu()->actions()) items << (item->isSeparator() ? "-" : item->text());
        menus << menu->text() + ": " + items.join(", ");
    }
    EXPECT_EQ(menus.join(" | ").toStdString(),
              "File: Refresh, -, View logs directory, -, Exit | Help: About, -, Help");
}

TEST_F(MainWindowViewTest, GridShowsTheMessages) {
    auto* grid = find<GridView>("gridMessages");
    EXPECT_EQ(grid->model()->rowCount(), 12);
    // The model keeps its sixth column, counted here from 0, and only the view hides it.
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
}

TEST_F(MainWindowViewTest, ResizingKeepsTheButtonsUnderTheGridAndExitInTheCorner) {
    window.show();
    window.resize(900, 500);
    QApplication::processEvents();
    const TwipsSize outer = window.outerSizeTwips();
    auto* grid = find<GridView>("gridMessages");
    auto* exit = find<QPushButton>("cmdExit");
    auto* del = find<QPushButton>("cmdDeleteMessage");
    // Twips to pixels, at 15 twips each, with 7 added to round to the nearest. A button 1185 twips
    // from the right of a window 7200 wide starts at 6015, and 6022 / 15 gives 401.
    EXPECT_EQ(grid->width(), (outer.width - 210 + 7) / 15);
    EXPECT_EQ(del->y(), (outer.height - 1875 + 7) / 15);
    EXPECT_EQ(exit->x(), (outer.width - 1185 + 7) / 15);
    // The positions above could all be right and still overlap; this compares the grid's last
    // pixel row with the top of the buttons.
    EXPECT_LT(grid->geometry().bottom(), del->y());

    window.resize(100, 100);  // below the minimum: snaps back
    QApplication::processEvents();
    EXPECT_GE(window.outerSizeTwips().width, 7200 - 15);
    EXPECT_GE(window.outerSizeTwips().height, 3200 - 15);
}

TEST_F(MainWindowViewTest, AtTheMinimumSizeTheControlsTakeTheirPlaces) {
    window.show();
    window.resize(100, 100);
    QApplication::processEvents();
    // 3200 twips are no whole number of pixels: the window comes as near as it can and is laid out for 3200.
    EXPECT_EQ(form.control("gridMessages").rect, (TwipsRect{60, 420, 6990, 800}));
    // The top follows the window's bottom edge: 3200 - 1875 = 1325 twips.
    EXPECT_EQ(form.control("cmdDeleteMessage").rect.top, 1325);
    EXPECT_EQ(form.control("cmdExit").rect, (TwipsRect{6015, 2045, 1035, 435}));
    EXPECT_EQ(find<GridView>("gridMessages")->geometry(), QRect(4, 28, 466, 53));
    // Left and top are rounded from 6015 and 2045 twips: 6022 / 15 = 401 and 2052 / 15 = 136.
    // Width and height divide evenly into 69 and 29.
    EXPECT_EQ(find<QPushButton>("cmdExit")->geometry(), QRect(401, 136, 69, 29));
}

TEST_F(MainWindowViewTest, FocusActivationAndAClosedBoxSelectNoRowButAClickDoes) {
    window.show();
    auto* grid = find<GridView>("gridMessages");
    window.activateWindow();
    QApplication::processEvents();
    // Focus by Tab is the case at risk: an item view may make its first row current when it gets
    // the focus, and here it must not.
    grid->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_Tab);
    QApplication::processEvents();
    // A message box over the window closes and gives the focus back.
    QTimer::singleShot(0, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top)) box->accept();
    });
    // The timer is set before this call, because it has to fire while the box is open and accept
    // it.
    QtPerson().showMessage("closing at once");
    QApplication::processEvents();
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);
    EXPECT_FALSE(grid->selectionModel()->hasSelection());

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 0)).center());
    // The view's row 2 is row 3 on the form, where 0 stands for no row.
    EXPECT_EQ(form.gridMessages.CurrentRow(), 3);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, {}));
}

TEST_F(MainWindowViewTest, ExitButtonEndsTheProgram) {
    QTest::mouseClick(find<QPushButton>("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(t.life.ended, 1);
}

TEST_F(MainWindowViewTest, RefreshFromTheMenuClearsTheSelection) {
    form.gridMessages.SetCurrentRow(2);
    // Walks the menus themselves, so the item must really hang in the menu bar. If none has this
    // name nothing is triggered, row 2 stays current and the check below fails.
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->objectName() == "mnuRefresh") item->trigger();
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);
    EXPECT_FALSE(find<GridView>("gridMessages")->selectionModel()->hasSelection());
}

}  // namespace
}  // namespace pellucid

namespace pellucid {
namespace {

// The file manager is the user's; a stand-in on PATH records what it was handed.
TEST(QtDesktopTest, LogsFolderWithBlanksReachesTheFileManagerAsOneArgument) {
    // Holds the script and its record, and serves as the root of the folder name that is passed
    // on.
    testing::TempFolder bin;
    const auto record = bin.path() / "arguments.txt";
    const auto opener = bin.path() / "xdg-open";
    {
        // The inner block closes the file before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(opener);
        // The script writes each argument on a line of its own, so a path split at its blank would
        // show as two lines. It writes to a temporary name and renames it at the end, so the
        // record is complete as soon as it exists.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
               << ".tmp'\n"
               << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    // A newly written file is not executable, and a search of PATH passes over it until it is.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // The script's folder goes in front so that it is found first. The old entries stay, because
    // the script itself needs mv.
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + path);

    const auto folder = bin.path() / "Program Files" / "logs";
    QtDesktop desktop;
    EXPECT_TRUE(desktop.openFolder(folder));
    // The opener is a process of its own, so the test waits for its record, up to 10 seconds,
    // before it restores PATH.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(record), 10000);
    qputenv("PATH", path);
    EXPECT_EQ(testing::readFile(record), folder.string() + "\n");
}

}  // namespace
}  // namespace pellucid
