#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/Regional.h"
#include "create/CreateFixture.h"
#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/QtWindows.h"
#include "views/SubscriberSearchForm.h"

// The new-message flow in real windows: main window -> new message -> subscriber search, each shown modally
// by the Qt window service in a loop of its own. Message boxes and the file picker are the person's seam.

namespace pellucid {
namespace {

using testing::child;
using testing::screenshot;
using testing::shownWindowOf;
using testing::whenShown;

class SendNewWindow : public testing::CreateOn<testing::OnStandIn> {
  protected:
    void SetUp() override {
        testing::CreateOn<testing::OnStandIn>::SetUp();
        testing::startOnFamily(program, quorum());
        program.gLogFilePath = t.program.gLogFilePath;
        program.gLogFile.openForAppending(pathFromUtf8(program.gLogFilePath));
    }

    // Should a step fail, its window would wait for the person for ever: `watchdog` closes them all instead
    // once it has waited that long.
    void guard(QTimer& watchdog, int milliseconds) {
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the windows were still open";
            QApplication::closeAllWindows();
        });
        watchdog.start(milliseconds);
    }

    QtWindowService windows;
    Program program{t.platform({.windows = &windows})};
};

// The search closed by the window manager while its statement waits on a server that does not answer (the
// subscribers locked from a second session): the search closes, and the new-message dialog takes its buttons
// at once.
TEST_F(SendNewWindow, ClosingAStalledSearchLeavesTheDialogWorking) {
    MainForm main(program);
    FormWindow mainWindow(main);
    mainWindow.show();
    QTimer watchdog;
    guard(watchdog, 90000);
    // No time limit: a search that nothing cancels waits until the lock goes.
    setDatabaseLimits({15, 0});
    std::optional<testing::TableLock> lock;
    bool closed = false;
    bool stillLocked = false;
    bool dialogClosed = false;
    whenShown("frmSendNew", [&](FormWindow& dialog) {
        whenShown("frmSubscriberSearch", [&](FormWindow& search) {
            const Grid& grid = static_cast<SubscriberSearchForm&>(search.form()).myGrid;
            lock.emplace("Subscriber", 60);
            t.person.duringEvents = [&] {
                QApplication::processEvents();
                if (closed || grid.isPainting()) return;
                closed = true;
                search.close();
            };
            QTest::mouseClick(child<QPushButton>(search, "cmdSearch"), Qt::LeftButton);
            t.person.duringEvents = nullptr;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "cmdSearch"),
                          Qt::LeftButton);  // until the search closes
        // The search ended while the server still held its lock: its statement was cancelled. The lock goes
        // now, so that the main window's refill after the dialog reads the list.
        stillLocked = lock && lock->held();
        lock.reset();
        QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
        dialogClosed = !dialog.isVisible();
    });
    QTest::mouseClick(mainWindow.findChild<QPushButton*>("cmdAddNew"), Qt::LeftButton);  // until it closes

    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogClosed) << "the new-message dialog ignored its Exit";
    // Only the refill's own boxes after the dialog: the two senders it cannot find.
    for (const std::string& message : t.person.messages)
        EXPECT_EQ(message.rfind("Could not find subscriber", 0), 0u) << message;
    EXPECT_TRUE(stillLocked) << "the search's statement was not cancelled";
}

TEST_F(SendNewWindow, AddAMessageFromTheMainWindow) {
    MainForm main(program);
    main.RefreshMessageList();
    const long rowsBefore = main.gridMessages.RowCount();
    t.person.messages.clear();
    FormWindow mainWindow(main);
    mainWindow.show();
    QTimer watchdog;
    guard(watchdog, 30000);
    t.person.files.push_back(utf8Of(wav));
    const QDate nextMonth = QDate(t.clock.at.year, t.clock.at.month, t.clock.at.day).addMonths(1);

    whenShown("frmSendNew", [&](FormWindow& dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, "cmbBrowse"), Qt::LeftButton);
        EXPECT_EQ(child<QLineEdit>(dialog, "txtMessagePath")->text().toStdString(), utf8Of(wav));
        EXPECT_FALSE(child<QLineEdit>(dialog, "txtSubscriberObjectID")->isVisible());
        screenshot(dialog, "frmSendNew");

        whenShown("frmSubscriberSearch", [&](FormWindow& search) {
            EXPECT_FALSE(search.windowFlags() & Qt::WindowCloseButtonHint);  // left by its buttons only
            auto* text = child<QLineEdit>(search, "txtSearchString");
            text->selectAll();
            QTest::keyClicks(text, "O'B*");
            QTest::mouseClick(child<QPushButton>(search, "cmdSearch"), Qt::LeftButton);
            auto* grid = child<GridView>(search, "myGrid");
            EXPECT_EQ(grid->model()->rowCount(), 1);
            screenshot(search, "frmSubscriberSearch");
            const QPoint row = grid->visualRect(grid->model()->index(0, 2)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, row);
        });
        QTest::mouseClick(child<QPushButton>(dialog, "cmdSearch"),
                          Qt::LeftButton);  // until the search closes

        EXPECT_EQ(child<QLineEdit>(dialog, "txtSubscriberDisplayName")->text().toStdString(), "Zoë O'Brien");
        auto* noEnd = child<QCheckBox>(dialog, "chkNoEndDate");
        QTest::mouseClick(noEnd, Qt::LeftButton, {}, QPoint(4, noEnd->height() / 2));
        auto* end = child<QDateEdit>(dialog, "dateEnd");
        EXPECT_TRUE(end->isEnabled());
        end->setDate(nextMonth);
        QTest::mouseClick(child<QPushButton>(dialog, "cmdInsert"), Qt::LeftButton);
    });
    QTest::mouseClick(mainWindow.findChild<QPushButton*>("cmdAddNew"),
                      Qt::LeftButton);  // until it closes

    ASSERT_FALSE(t.person.messages.empty());
    EXPECT_EQ(t.person.messages[0], "Message added");
    const Grid& grid = main.gridMessages;
    ASSERT_EQ(grid.RowCount(), rowsBefore + 1);
    bool listed = false;
    for (long r = 1; r < grid.RowCount(); ++r)
        listed = listed || (grid.CellText(r, grid.ColumnIndexByKey("Sender")) == "Zoë O'Brien" &&
                            grid.CellText(r, grid.ColumnIndexByKey("EndDate")) ==
                                generalDate(t.regional,
                                            DateTime{nextMonth.year(), nextMonth.month(), nextMonth.day(),
                                                     t.clock.at.hour, t.clock.at.minute, t.clock.at.second}));
    EXPECT_TRUE(listed);
    EXPECT_EQ(mainWindow.findChild<GridView*>("gridMessages")->model()->rowCount(), rowsBefore);
    EXPECT_EQ(testing::filesIn(streams).size(), 1u);
}

}  // namespace
}  // namespace pellucid
