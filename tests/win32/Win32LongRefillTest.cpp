#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "win32/MainWindowFixture.h"

namespace pellucid {
namespace {

// The main window while its list is refilled from a server with many messages: the refill lets the window's
// messages run (the test's person hands them to the window thread's loop), so the window repaints and takes
// clicks meanwhile.
class Win32LongRefill : public testing::Win32MainWindowTest {
  protected:
    void SetUp() override {
        Win32MainWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // 300 messages to 40 subscribers: a refill of a few hundred statements. The next test puts the small
        // profile back.
        testing::runOnStandIn("SELECT standin_generate(40, 300, 0.5)");
        ui.run([this] {
            SetWindowSubclass(window->handle(), &Win32LongRefill::watch, 1,
                              reinterpret_cast<DWORD_PTR>(this));
            t->person.duringEvents = [] { runPendingMessages(); };
        });
    }
    void TearDown() override {
        if (window) ui.run([this] { RemoveWindowSubclass(window->handle(), &Win32LongRefill::watch, 1); });
        Win32MainWindowTest::TearDown();
    }

    long refillsLogged() {
        long count = 0;
        for (const std::string& line : t->logLines()) count += line == "Entering RefreshMessageList";
        return count;
    }

    // Counts, while `counting`, the main window's paints and the list's requests for item texts (what a
    // virtual list view asks for when it paints its rows) while the grid holds painting.
    static LRESULT CALLBACK watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
        auto* self = reinterpret_cast<Win32LongRefill*>(data);
        if (self->counting) {
            if (message == WM_PAINT) ++self->windowPaints;
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == LVN_GETDISPINFOW &&
                !self->form->gridMessages.isPainting())
                ++self->listPaints;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    bool counting = false;
    int windowPaints = 0;
    int listPaints = 0;
};

TEST_F(Win32LongRefill, RepaintsIgnoresRefreshAndTakesExitWhileTheListIsRead) {
    const UINT refresh = menuCommand("File", "Refresh");
    ASSERT_NE(refresh, 0u);
    const long refillsBefore = refillsLogged();
    const LRESULT itemsBefore = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
    LRESULT itemsDuring = -1;
    int calls = 0;
    // Well inside the refill the window is uncovered and the person picks Refresh, then Exit.
    ui.run([&] {
        t->person.duringEvents = [&] {
            if (++calls == 20) {
                InvalidateRect(window->handle(), nullptr, TRUE);
                InvalidateRect(list, nullptr, TRUE);
                runPendingMessages();
                itemsDuring = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
                SendMessageW(window->handle(), WM_COMMAND, refresh, 0);
                SendMessageW(control(form->cmdExit), BM_CLICK, 0, 0);
            }
            runPendingMessages();
        };
        counting = true;
    });
    SendMessageW(window->handle(), WM_COMMAND, refresh, 0);
    ui.run([&] { counting = false; });

    EXPECT_GT(calls, 20);
    EXPECT_GT(windowPaints, 0) << "the window did not repaint during the refill";
    EXPECT_EQ(listPaints, 0) << "the list was painted while it was rebuilt";
    EXPECT_EQ(itemsDuring, itemsBefore);
    EXPECT_EQ(refillsLogged(), refillsBefore + 1) << "Refresh during the refill was not ignored";
    EXPECT_EQ(t->life.ended, 1) << "Exit during the refill did not end the program";
    // The refill itself went on to the end: every message.
    ui.settle();
    EXPECT_EQ(grid().RowCount() - 1, 300);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 300);
}

TEST_F(Win32LongRefill, TheCloseBoxDuringTheRefillEndsTheMessageLoop) {
    const UINT refresh = menuCommand("File", "Refresh");
    ASSERT_NE(refresh, 0u);
    int calls = 0;
    bool quitQueued = false;
    ui.run([&] {
        // As the program's own main window does: closing it ends the program's message loop.
        window->quitWhenClosed();
        t->person.duringEvents = [&] {
            if (++calls == 20) SendMessageW(window->handle(), WM_CLOSE, 0, 0);
            runPendingMessages();
        };
        SendMessageW(window->handle(), WM_COMMAND, refresh, 0);
        // Taken here, so that the test thread's own loop goes on.
        MSG quit;
        quitQueued = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    });

    EXPECT_GT(calls, 20);
    EXPECT_FALSE(IsWindowVisible(window->handle()));
    EXPECT_FALSE(form->isLoaded());
    EXPECT_TRUE(quitQueued) << "closing the window during the refill did not end the message loop";
    EXPECT_EQ(t->life.ended, 1);
    // What was begun ends cleanly: the refill read every message.
    EXPECT_EQ(grid().RowCount() - 1, 300);
}

// A click, a double-click and Down on an old row of the list while a Delete's refill holds its painting:
// once at the start of the refill, when the grid holds hardly a row, and once later. None reaches the grid.
TEST_F(Win32LongRefill, ClicksOnTheListDuringADeletesRefillGoNowhere) {
    const long chosen = 5;
    std::string deleted;
    int inputs = 0;
    ui.run([&] {
        form->mnuRefresh.click();  // the list of the many messages
        form->gridMessages.moveToRow(chosen);
        deleted = grid().CellText(chosen, grid().ColumnIndexByKey("ObjectID"));
        t->person.duringEvents = [&] {
            runPendingMessages();
            if (grid().isPainting()) return;
            if (!(inputs == 0 || (inputs == 1 && grid().RowCount() > 10))) return;
            ++inputs;
            RECT row{};
            row.left = LVIR_BOUNDS;
            SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
            const LPARAM at = MAKELPARAM(row.left + 10, (row.top + row.bottom) / 2);
            PostMessageW(list, WM_LBUTTONUP, 0, at);
            SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
            SendMessageW(list, WM_LBUTTONUP, 0, at);
            SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
            runPendingMessages();
        };
        t->person.answers = {true};
        SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
        t->person.duringEvents = nullptr;
    });
    ui.settle();

    EXPECT_EQ(inputs, 2);
    for (const std::string& message : t->person.messages)
        EXPECT_EQ(message.rfind("Error ", 0), std::string::npos) << message;
    EXPECT_EQ(grid().CurrentRow(), chosen);
    ASSERT_EQ(grid().RowCount() - 1, 299);
    for (long row = 1; row < grid().RowCount(); ++row) {
        EXPECT_NE(grid().CellText(row, grid().ColumnIndexByKey("ObjectID")), deleted) << row;
        EXPECT_NE(grid().CellText(row, grid().ColumnIndexByKey("ObjectID")), "") << row;
        EXPECT_NE(grid().CellText(row, grid().ColumnIndexByKey("Pending")), "") << row;
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 299);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), chosen - 1);
}

// The main window's close box while the review waits on a server that does not answer: the program ends at
// once, its statement cancelled.
TEST_F(Win32LongRefill, TheCloseBoxDuringAStalledReviewEndsTheProgram) {
    // No time limit: a statement that nothing cancels waits until the lock goes.
    setDatabaseLimits({15, 0});
    testing::TableLock lock("BroadcastMessageRecipient", 60);
    bool closed = false;
    ui.run([&] {
        form->gridMessages.moveToRow(1);
        t->person.duringEvents = [&] {
            runPendingMessages();
            if (closed || form->frmReviewRecipients.gridRecipients.isPainting()) return;
            closed = true;
            SendMessageW(window->handle(), WM_CLOSE, 0, 0);
        };
        SendMessageW(control(form->cmdReviewRecipients), BM_CLICK, 0, 0);
        t->person.duringEvents = nullptr;
    });

    EXPECT_TRUE(closed);
    EXPECT_EQ(t->life.ended, 1) << "closing the window did not end the program";
    EXPECT_FALSE(IsWindowVisible(window->handle()));
    EXPECT_TRUE(lock.held()) << "the review's statement was not cancelled";
}

// A server that never answers (its processes stopped) while a command of the window waits on it: the window
// repaints all the while, and Exit or the close box ends the program at once.
class Win32StoppedServer : public testing::Win32MainWindowTest {
  protected:
    void SetUp() override {
        Win32MainWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ui.run([this] {
            SetWindowSubclass(window->handle(), &Win32StoppedServer::watch, 1,
                              reinterpret_cast<DWORD_PTR>(this));
        });
    }
    void TearDown() override {
        if (window) ui.run([this] { RemoveWindowSubclass(window->handle(), &Win32StoppedServer::watch, 1); });
        Win32MainWindowTest::TearDown();
    }
    static LRESULT CALLBACK watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
        auto* self = reinterpret_cast<Win32StoppedServer*>(data);
        if (self->counting && message == WM_PAINT) ++self->windowPaints;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    bool counting = false;
    int windowPaints = 0;
};

TEST_F(Win32StoppedServer, RepaintsWhileACommandWaitsAndEndsAtExitOrClose) {
    const UINT refresh = menuCommand("File", "Refresh");
    ASSERT_NE(refresh, 0u);
    struct Case {
        const char* name;
        std::function<void()> command;  // on the window thread
        bool closeBox;                  // else Exit; the close box comes last, as it unloads the window
    };
    const Case cases[] = {
        {"deletion",
         [&] {
             form->gridMessages.moveToRow(1);
             t->person.answers = {true};
             SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
         },
         false},
        {"review",
         [&] {
             form->gridMessages.moveToRow(1);
             SendMessageW(control(form->cmdReviewRecipients), BM_CLICK, 0, 0);
         },
         false},
        {"refill", [&] { SendMessageW(window->handle(), WM_COMMAND, refresh, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.run([&] {
            form->mnuRefresh.click();
            t->life.ended = 0;
        });
        testing::ServerStall stall;
        ASSERT_TRUE(stall.stopped());
        int passes = 0;
        bool stoppedAtEnd = false;
        windowPaints = 0;
        ui.run([&] {
            t->person.duringEvents = [&] {
                runPendingMessages();
                if (++passes == 2) {
                    counting = true;
                    InvalidateRect(window->handle(), nullptr, TRUE);
                }
                if (passes != 10) return;
                counting = false;
                stoppedAtEnd = stall.stopped();
                if (c.closeBox)
                    SendMessageW(window->handle(), WM_CLOSE, 0, 0);
                else
                    SendMessageW(control(form->cmdExit), BM_CLICK, 0, 0);
                stall.resume();  // the test's program goes on: the rest of the command may run
            };
            c.command();
            t->person.duringEvents = nullptr;
        });

        EXPECT_TRUE(stoppedAtEnd) << "the command did not wait on the server";
        EXPECT_GT(windowPaints, 0) << "the window did not repaint while the server was waited on";
        EXPECT_EQ(t->life.ended, 1) << "the program did not end";
    }
    EXPECT_FALSE(IsWindowVisible(window->handle()));
    // What the commands left on the server has ended, as the stand-in's driver says through Wine.
    EXPECT_TRUE(testing::driverStatementsEnded(std::chrono::seconds(30)));
}

// Start-up on a server that does not answer: the main window is shown, and paints, while its first refill
// waits; the refill runs as a command (the gate shut).
class Win32StoppedServerStartUp : public testing::OnStandIn {
  protected:
    static LRESULT CALLBACK watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
        if (message == WM_PAINT) ++*reinterpret_cast<int*>(data);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    testing::UiThread ui;
};

TEST_F(Win32StoppedServerStartUp, TheMainWindowShowsAndPaintsWhileItsFirstRefillWaits) {
    std::unique_ptr<testing::TestProgram> t;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<Win32FormWindow> window;
    ui.run([&] {
        t = std::make_unique<testing::TestProgram>(testing::standInRegistry());
        form = std::make_unique<MainForm>(t->program);
    });
    testing::ServerStall stall;
    ASSERT_TRUE(stall.stopped());
    int passes = 0;
    int paints = 0;
    bool shownWhileWaiting = false;
    bool gateShut = false;
    bool started = false;
    ui.run([&] {
        t->person.duringEvents = [&] {
            runPendingMessages();
            if (++passes != 10) return;
            shownWhileWaiting = window && IsWindowVisible(window->handle()) && stall.stopped();
            gateShut = t->program.gate.busy();
            stall.resume();
        };
        started = form->loadForShowing();
        if (!started) return;
        window = std::make_unique<Win32FormWindow>(*form);
        SetWindowSubclass(window->handle(), &Win32StoppedServerStartUp::watch, 1,
                          reinterpret_cast<DWORD_PTR>(&paints));
        window->show();
        form->fillListAtStart();
        t->person.duringEvents = nullptr;
        RemoveWindowSubclass(window->handle(), &Win32StoppedServerStartUp::watch, 1);
    });

    ASSERT_TRUE(started);
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_TRUE(gateShut) << "the first refill ran with the command gate open";
    EXPECT_GT(paints, 0) << "the window did not paint while its list was first filled";
    EXPECT_GT(form->gridMessages.RowCount(), 1) << "the list was not filled once the server went on";
    ui.run([&] {
        window.reset();
        form.reset();
        t.reset();
    });
}

}  // namespace
}  // namespace pellucid
