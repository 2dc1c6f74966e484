#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "qt/MainWindowFixture.h"

namespace pellucid {
namespace {

// Counts the paint events of the whole program while `counting` is set, and apart those of a list's widget
// while its grid holds painting.
class PaintCounter : public QObject {
  public:
    PaintCounter(GridView* list, const Grid& grid) : list_(list), grid_(grid) {
        QApplication::instance()->installEventFilter(this);
    }
    ~PaintCounter() override { QApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override {
        if (counting && event->type() == QEvent::Paint) {
            ++paints;
            // A held list may only show its old picture.
            if (target == list_->viewport() && !grid_.isPainting() && !list_->showsHeldPicture())
                ++listPaints;
        }
        return false;
    }
    bool counting = false;
    int paints = 0;
    int listPaints = 0;

  private:
    GridView* list_;
    const Grid& grid_;
};

// The main window while its list is refilled from a server with many messages: the refill lets the window's
// events run (the test's person hands them to Qt), so the window repaints and takes clicks meanwhile.
class LongRefillWindow : public testing::QtMainWindowTest {
  protected:
    void SetUp() override {
        QtMainWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // 300 messages to 40 subscribers: a refill of a few hundred statements. The next test puts the small
        // profile back.
        testing::runOnStandIn("SELECT standin_generate(40, 300, 0.5)");
        t.person.duringEvents = [] { QApplication::processEvents(); };
    }

    QAction* refresh() { return menuItem("mnuRefresh"); }
    QPushButton* exitButton() { return button("cmdExit"); }
    long refillsLogged() {
        long count = 0;
        for (const std::string& line : t.logLines()) count += line == "Entering RefreshMessageList";
        return count;
    }
};

TEST_F(LongRefillWindow, RepaintsIgnoresRefreshAndTakesExitWhileTheListIsRead) {
    ASSERT_NE(refresh(), nullptr);
    ASSERT_NE(exitButton(), nullptr);
    const long refillsBefore = refillsLogged();
    const int rowsShownBefore = gridView()->model()->rowCount();
    PaintCounter paints(gridView(), form.gridMessages);
    int rowsShownDuring = -1;
    int calls = 0;
    // Well inside the refill the window is uncovered and the person clicks Refresh, then Exit.
    t.person.duringEvents = [&] {
        if (++calls == 20) {
            window.update();
            gridView()->viewport()->update();
            QApplication::processEvents();
            rowsShownDuring = gridView()->model()->rowCount();
            refresh()->trigger();
            QTest::mouseClick(exitButton(), Qt::LeftButton);
        }
        QApplication::processEvents();
    };

    paints.counting = true;
    refresh()->trigger();
    paints.counting = false;

    EXPECT_GT(calls, 20);
    EXPECT_GT(paints.paints, 0) << "the window did not repaint during the refill";
    EXPECT_EQ(paints.listPaints, 0) << "the list was painted while it was rebuilt";
    EXPECT_EQ(rowsShownDuring, rowsShownBefore);
    EXPECT_EQ(refillsLogged(), refillsBefore + 1) << "Refresh during the refill was not ignored";
    EXPECT_EQ(t.life.ended, 1) << "Exit during the refill did not end the program";
    // The refill itself went on to the end: every message, in the server's order.
    QApplication::processEvents();
    EXPECT_EQ(form.gridMessages.RowCount() - 1, 300);
    EXPECT_EQ(gridView()->model()->rowCount(), 300);
}

TEST_F(LongRefillWindow, TheCloseBoxDuringTheRefillEndsTheProgram) {
    // As in the program: the refill runs from the application's event loop, which ends when the last window
    // closes (Qt's default, which the program keeps).
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    int calls = 0;
    t.person.duringEvents = [&] {
        if (++calls == 20) window.close();
        QApplication::processEvents();
    };
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [this] { refresh()->trigger(); });
    start.start(0);
    QTimer stuck;  // ends a loop that the close did not end
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    stuck.start(20000);
    const int code = QApplication::exec();

    EXPECT_GT(calls, 20);
    EXPECT_EQ(code, 0) << "closing the window during the refill did not end the program";
    EXPECT_EQ(t.life.ended, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(form.isLoaded());
    // What was begun ends cleanly: the refill read every message before the loop ended.
    EXPECT_EQ(form.gridMessages.RowCount() - 1, 300);
}

// A click, a double-click and Down on an old row of the list while a Delete's refill holds its painting:
// once at the start of the refill, when the grid holds hardly a row, and once later. None reaches the grid.
TEST_F(LongRefillWindow, ClicksOnTheListDuringADeletesRefillGoNowhere) {
    form.mnuRefresh.click();  // the list of the many messages
    const long chosen = 5;
    form.gridMessages.moveToRow(chosen);
    const std::string deleted =
        form.gridMessages.CellText(chosen, form.gridMessages.ColumnIndexByKey("ObjectID"));
    int heldCalls = 0;
    int inputs = 0;
    t.person.duringEvents = [&] {
        QApplication::processEvents();
        if (form.gridMessages.isPainting()) return;
        ++heldCalls;
        if (!(inputs == 0 || (inputs == 1 && form.gridMessages.RowCount() > 10))) return;
        ++inputs;
        GridView* view = gridView();
        const QPoint oldRow = view->visualRect(view->model()->index(2, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, oldRow);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, oldRow);
        QTest::keyClick(view, Qt::Key_Down);
        QApplication::processEvents();
    };
    deleteSelected(true);

    EXPECT_EQ(inputs, 2) << heldCalls << " events while the refill held painting";
    for (const std::string& message : t.person.messages)
        EXPECT_EQ(message.rfind("Error ", 0), std::string::npos) << message;
    EXPECT_EQ(form.gridMessages.CurrentRow(), chosen);
    ASSERT_EQ(form.gridMessages.RowCount() - 1, 299);
    EXPECT_EQ(rowOf(deleted), 0);
    for (long row = 1; row < form.gridMessages.RowCount(); ++row) {
        EXPECT_NE(form.gridMessages.CellText(row, form.gridMessages.ColumnIndexByKey("ObjectID")), "") << row;
        EXPECT_NE(form.gridMessages.CellText(row, form.gridMessages.ColumnIndexByKey("Pending")), "") << row;
    }
    QApplication::processEvents();
    EXPECT_EQ(gridView()->model()->rowCount(), 299);
    EXPECT_EQ(gridView()->currentIndex().row(), chosen - 1);
}

// The main window's close box while the review waits on a server that does not answer: the program ends at
// once, its statement cancelled.
TEST_F(LongRefillWindow, TheCloseBoxDuringAStalledReviewEndsTheProgram) {
    form.gridMessages.moveToRow(1);
    // No time limit: a statement that nothing cancels waits until the lock goes.
    setDatabaseLimits({15, 0});
    testing::TableLock lock("BroadcastMessageRecipient", 60);
    bool closed = false;
    t.person.duringEvents = [&] {
        QApplication::processEvents();
        if (closed || form.frmReviewRecipients.gridRecipients.isPainting()) return;
        closed = true;
        window.close();
    };
    QTest::mouseClick(button("cmdReviewRecipients"), Qt::LeftButton);

    EXPECT_TRUE(closed);
    EXPECT_EQ(t.life.ended, 1) << "closing the window did not end the program";
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(lock.held()) << "the review's statement was not cancelled";
}

// A server that never answers (its processes stopped) while a command of the window waits on it: the window
// repaints all the while, and Exit or the close box ends the program at once.
class StoppedServerWindow : public testing::QtMainWindowTest {};

TEST_F(StoppedServerWindow, RepaintsWhileACommandWaitsAndEndsAtExitOrClose) {
    struct Case {
        const char* name;
        std::function<void()> command;
        bool closeBox;  // else Exit; the close box comes last, as it unloads the window
    };
    const Case cases[] = {
        {"deletion",
         [&] {
             form.gridMessages.moveToRow(1);
             t.person.answers = {true};
             QTest::mouseClick(button("cmdDeleteMessage"), Qt::LeftButton);
         },
         false},
        {"review",
         [&] {
             form.gridMessages.moveToRow(1);
             QTest::mouseClick(button("cmdReviewRecipients"), Qt::LeftButton);
         },
         false},
        {"refill", [&] { menuItem("mnuRefresh")->trigger(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.mnuRefresh.click();
        t.life.ended = 0;
        PaintCounter paints(gridView(), form.gridMessages);
        testing::ServerStall stall;
        ASSERT_TRUE(stall.stopped());
        int passes = 0;
        bool stoppedAtEnd = false;
        t.person.duringEvents = [&] {
            QApplication::processEvents();
            if (++passes == 2) {
                paints.counting = true;
                window.update();
            }
            if (passes != 10) return;
            paints.counting = false;
            stoppedAtEnd = stall.stopped();
            if (c.closeBox)
                window.close();
            else
                QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
            stall.resume();  // the test's program goes on: the rest of the command may run
        };
        c.command();
        t.person.duringEvents = nullptr;

        EXPECT_TRUE(stoppedAtEnd) << "the command did not wait on the server";
        EXPECT_GT(paints.paints, 0) << "the window did not repaint while the server was waited on";
        EXPECT_EQ(t.life.ended, 1) << "the program did not end";
    }
    EXPECT_FALSE(window.isVisible());
}

// Start-up on a server that does not answer: the main window is shown, and paints, while its first refill
// waits; the refill runs as a command (the gate shut).
TEST(StoppedServerStartUp, TheMainWindowShowsAndPaintsWhileItsFirstRefillWaits) {
    setDatabaseLimits({});
    testing::TestProgram t{testing::standInRegistry()};
    MainForm form(t.program);
    std::unique_ptr<FormWindow> window;
    std::optional<testing::ServerStall> stall;
    stall.emplace();
    ASSERT_TRUE(stall->stopped());
    int passes = 0;
    int paints = 0;
    bool shownWhileWaiting = false;
    bool gateShut = false;
    int listPaints = 0;  // the list's, while it waits
    struct Paints : QObject {
        int& count;
        int& listCount;
        bool waiting = false;  // the window's events run while the refill waits
        Paints(int& c, int& l) : count(c), listCount(l) {}
        bool eventFilter(QObject* target, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            ++count;
            auto* widget = qobject_cast<QWidget*>(target);
            auto* list = widget ? qobject_cast<GridView*>(widget->parentWidget()) : nullptr;
            if (waiting && list && list->viewport() == widget && !list->grid().isPainting()) ++listCount;
            return false;
        }
    } counter(paints, listPaints);
    QApplication::instance()->installEventFilter(&counter);
    t.person.duringEvents = [&] {
        counter.waiting = true;
        QApplication::processEvents();
        if (++passes != 10) return;
        counter.waiting = false;
        shownWhileWaiting = window && window->isVisible() && stall->stopped();
        gateShut = t.program.gate.busy();
        stall->resume();
    };
    ASSERT_TRUE(form.loadForShowing());
    window = std::make_unique<FormWindow>(form);
    window->show();
    form.fillListAtStart();
    t.person.duringEvents = nullptr;
    QApplication::instance()->removeEventFilter(&counter);
    stall.reset();

    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_TRUE(gateShut) << "the first refill ran with the command gate open";
    EXPECT_GT(paints, 0) << "the window did not paint while its list was first filled";
    // The list, held until its first filling, paints as an empty list: left unpainted, it would show whatever
    // the screen had there (black on X11).
    EXPECT_GT(listPaints, 0) << "the list was left unpainted while it was first filled";
    EXPECT_GT(form.gridMessages.RowCount(), 1) << "the list was not filled once the server went on";
}

}  // namespace
}  // namespace pellucid
