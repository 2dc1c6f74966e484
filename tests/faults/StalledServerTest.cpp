// A server that does not answer: the messaging server holds a lock on a table that a statement reads, or the
// server's processes are stopped (ServerStall) and nothing answers at all. No statement waits longer than its
// limit, the window is served all the while, and closing a window cancels the statement it waits on.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "create/CreateFixture.h"
#include "create/SendNewForm.h"
#include "mainwindow/MainForm.h"
#include "messages/MessageCommands.h"
#include "platform/EventPacer.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/Running.h"
#include "support/DriverFaults.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"

namespace pellucid {
namespace {

using testing::TableLock;

// The stand-in's table behind vw_BroadcastMessageRecipient, and behind vw_Subscriber, on both families.
constexpr const char* kRecipients = "BroadcastMessageRecipient";
constexpr const char* kSubscribers = "Subscriber";
constexpr const char* kCountRecipients = "SELECT count(*) AS n FROM vw_BroadcastMessageRecipient";

class StalledServer : public testing::OnStandIn {};

// On every driver a statement over its limit fails with "HYT00", one cancelled with "HY008": the stand-in's
// driver says "57014" for both.
TEST_F(StalledServer, AStatementOverItsLimitTimesOutAndOneCancelledSaysSo) {
    std::optional<TableLock> lock;
    lock.emplace(kRecipients, 60);
    setDatabaseLimits({15, 1});
    try {
        Recordset stalled;
        stalled.Open(kCountRecipients, kConnectionString, CursorType::Keyset, LockType::ReadOnly);
        ADD_FAILURE() << "the statement did not fail at its limit";
    } catch (const odbc::DriverFailure& failure) {
        EXPECT_EQ(failure.state(), "HYT00") << failure.description();
        EXPECT_EQ(failure.number(), odbc::numberForState("HYT00"));
        EXPECT_FALSE(failure.description().empty());
    }

    // Cancelled from the window's events while it waits, with no limit to end it.
    setDatabaseLimits({15, 0});
    testing::FakePerson person;
    EventPacer pacer(person);
    Recordset stalled;
    stalled.letEventsRunWith(&pacer);
    person.duringEvents = [&] { stalled.Cancel(); };
    try {
        stalled.Open(kCountRecipients, kConnectionString, CursorType::Keyset, LockType::ReadOnly);
        ADD_FAILURE() << "the cancelled statement did not fail";
    } catch (const odbc::DriverFailure& failure) {
        EXPECT_EQ(failure.state(), "HY008") << failure.description();
    }
    EXPECT_FALSE(stalled.IsOpen());
    EXPECT_TRUE(lock->held()) << "the statement ended only when the lock went";

    // The next statement, on the same kept connection, runs as usual once the lock has gone.
    lock.reset();
    Recordset after;
    after.Open(kCountRecipients, kConnectionString, CursorType::Keyset, LockType::ReadOnly);
    EXPECT_EQ(after.RecordCount(), 1);
}

// The review's statement over its limit: its box, an empty review, and the message list as it was.
TEST_F(StalledServer, AReviewOverItsLimitShowsItsBoxAndTheListStays) {
    testing::TestProgram t{testing::standInRegistry()};
    MainForm form(t.program);
    ASSERT_TRUE(form.startUp());
    Grid& messages = form.gridMessages;
    ASSERT_GT(messages.RowCount(), 1) << ::testing::PrintToString(t.person.messages);
    const long rows = messages.RowCount();
    const std::string first = messages.CellText(1, messages.ColumnIndexByKey("ObjectID"));
    form.gridMessages.moveToRow(1);
    t.person.messages.clear();

    TableLock lock(kRecipients, 60);
    setDatabaseLimits({15, 1});
    form.cmdReviewRecipients.click();

    const std::string procedure = t.program.gServerVersion.bIsQRM ? "QRM" : "4x";
    ASSERT_EQ(t.person.messages.size(), 1u);
    const std::string& box = t.person.messages[0];
    EXPECT_EQ(box.rfind("Error " + std::to_string(odbc::numberForState("HYT00")) + " (", 0), 0u) << box;
    EXPECT_NE(box.find(") in procedure UpdateRecipientsList_" + procedure + " of Form frmReviewRecipients"),
              std::string::npos)
        << box;
    EXPECT_EQ(t.windows.shownModal, std::vector<std::string>{"frmReviewRecipients"});
    EXPECT_EQ(form.frmReviewRecipients.gridRecipients.RowCount(), 1);
    EXPECT_TRUE(form.frmReviewRecipients.gridRecipients.isPainting());
    EXPECT_EQ(messages.RowCount(), rows);
    EXPECT_EQ(messages.CellText(1, messages.ColumnIndexByKey("ObjectID")), first);
    EXPECT_EQ(messages.CurrentRow(), 1);
    EXPECT_TRUE(lock.held()) << "the statement ended only when the lock went";
}

// Exit or the close box while the review waits on the server: the statement is cancelled and the program
// ends.
TEST_F(StalledServer, EndingTheProgramDuringAStalledReviewCancelsItsStatement) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Exit");
        testing::TestProgram t{testing::standInRegistry()};
        MainForm form(t.program);
        ASSERT_TRUE(form.startUp());
        form.gridMessages.moveToRow(1);
        // No time limit: a statement that nothing cancels waits until the lock goes.
        setDatabaseLimits({15, 0});
        TableLock lock(kRecipients, 60);
        bool waiting = false;
        t.person.duringEvents = [&] {
            // While the review's statement waits: its list holds painting, and the program's commands wait.
            if (waiting || form.frmReviewRecipients.gridRecipients.isPainting()) return;
            waiting = true;
            if (closeBox)
                form.closeBox();
            else
                form.cmdExit.click();
        };
        form.cmdReviewRecipients.click();

        EXPECT_TRUE(waiting);
        EXPECT_EQ(t.life.ended, 1);
        if (closeBox) {
            EXPECT_FALSE(form.isLoaded());
        }
        EXPECT_TRUE(lock.held()) << "the statement was not cancelled";
    }
}

// The search's close box while its statement waits: the search is cancelled at once, and the new-message
// dialog behind it takes its buttons again.
TEST_F(StalledServer, ClosingAStalledSearchLetsTheDialogBehindWork) {
    testing::TestProgram t{testing::standInRegistry()};
    testing::startOnFamily(t.program, testing::standInIsQuorum());
    SendNewForm dialog(t.program);
    // No time limit: a search that nothing cancels waits until the lock goes.
    setDatabaseLimits({15, 0});
    TableLock lock(kSubscribers, 60);
    bool closed = false;
    bool searchLoaded = true;
    t.windows.answers["frmSubscriberSearch"] = [&](Form& form) {
        auto& search = static_cast<SubscriberSearchForm&>(form);
        t.person.duringEvents = [&] {
            if (closed || search.myGrid.isPainting()) return;
            closed = true;
            search.closeBox();
        };
        search.cmdSearch.click();
        t.person.duringEvents = nullptr;
        searchLoaded = search.isLoaded();
    };
    bool dialogClosed = false;
    t.windows.answers["frmSendNew"] = [&](Form&) {
        dialog.cmdSearch.click();
        // Back in the new-message dialog: its own buttons work.
        dialog.cmdExit.click();
        dialogClosed = !dialog.isLoaded();
    };
    t.windows.showModal(dialog);

    EXPECT_TRUE(closed);
    EXPECT_FALSE(searchLoaded);
    EXPECT_TRUE(dialogClosed) << "the new-message dialog ignored its Exit";
    EXPECT_FALSE(t.program.gate.busy());
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_TRUE(lock.held()) << "the search was not cancelled";
}

// A server that never answers, at each point where the program waits on it: the wait ends at its limit with
// the time-out's usual failure, and the window's events run all the while. The program keeps the limit
// itself: a stopped server keeps no limit.
TEST_F(StalledServer, EveryWaitOnAStoppedServerEndsAtItsLimitWhileTheWindowIsServed) {
    struct Case {
        const char* name;
        std::string connectionString;
        const char* statement;
        bool stopWhileWaiting;  // the server stops while the statement already waits, not before it is sent
        bool login = false;     // what waits is a login
    };
    // A fresh login: the program keeps no connection under this string.
    const std::string freshLogin = std::string(kConnectionString) + ";";
    const Case cases[] = {
        {"login", freshLogin, "SELECT 1 AS n", false, true},
        {"reset of a kept connection", kConnectionString, "SELECT 1 AS n", false},
        // The statement waits long enough for the server to be stopped under it, however busy the machine.
        {"first statement", kConnectionString, "SELECT pg_sleep(5.5) AS s, 1 AS n", true},
        // Blocks of 4,096 rows: the second block waits on the server.
        {"mid-fetch", kConnectionString,
         "SELECT n, CASE WHEN n = 6000 THEN pg_sleep(5.5) END AS s FROM generate_series(1, 10000) n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A limit that the server would keep itself, had it not been stopped first. Stopping the server takes
        // seconds on a busy machine: the statement and its limit leave room for that.
        setDatabaseLimits({1, c.stopWhileWaiting ? 6ul : 1ul});
        // A kept connection for the reset to check.
        Recordset warm;
        warm.Open("SELECT 1 AS n", kConnectionString, CursorType::Keyset, LockType::ReadOnly);
        warm.Close();

        std::optional<testing::ServerStall> stall;
        if (!c.stopWhileWaiting) {
            stall.emplace();
            ASSERT_TRUE(stall->stopped());
        }
        testing::FakePerson person;
        EventPacer pacer(person);
        // The window has been served a while before the server stops (which can take the machine seconds).
        person.duringEvents = [&] {
            if (!stall && person.eventRuns >= 10) stall.emplace();
        };
        Recordset stalled;
        stalled.letEventsRunWith(&pacer);
        try {
            stalled.Open(c.statement, c.connectionString, CursorType::Keyset, LockType::ReadOnly);
            ADD_FAILURE() << "the wait did not end at its limit";
        } catch (const odbc::DriverFailure& failure) {
            EXPECT_EQ(failure.state(), "HYT00") << failure.description();
            EXPECT_EQ(failure.number(), odbc::numberForState("HYT00"));
            // What waited: a login says so, as the server's drivers do.
            EXPECT_EQ(failure.description(), std::string(c.login ? "Login" : "Query") + " timeout expired");
        }
        ASSERT_TRUE(stall && stall->stopped()) << "the server was not stopped while the statement waited";
        EXPECT_GE(person.eventRuns, 10) << "the window was not served while the server was waited on";
        stall.reset();

        // Once the server goes on, so does the program, on a connection that works.
        setDatabaseLimits({});
        Recordset after;
        after.Open("SELECT 1 AS n", c.connectionString, CursorType::Keyset, LockType::ReadOnly);
        EXPECT_EQ(after.RecordCount(), 1);
    }
}

// However often the person cancels, a statement that the server has gets one cancel, and the cancel ends the
// wait at once.
TEST_F(StalledServer, ACancelledStatementReceivesOneCancel) {
    testing::DriverFaults recording;
    recording.recordCalls = true;
    testing::DriverFaultsScope calls(recording);
    setDatabaseLimits({15, 0});
    TableLock lock(kRecipients, 60);
    testing::FakePerson person;
    EventPacer pacer(person);
    Recordset stalled;
    stalled.letEventsRunWith(&pacer);
    int cancelledAt = 0;
    person.duringEvents = [&] {
        // Once the server has the statement (it waits for the lock), three clicks of Cancel.
        odbc::Connection look(kConnectionString);
        odbc::Statement waiting(look);
        waiting.execute("SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
        if (SQLFetch(waiting.handle()) != SQL_SUCCESS) return;
        for (int i = 0; i < 3; ++i) stalled.Cancel();
        cancelledAt = person.eventRuns;
    };
    try {
        stalled.Open(kCountRecipients, kConnectionString, CursorType::Keyset, LockType::ReadOnly);
        ADD_FAILURE() << "the cancelled statement did not fail";
    } catch (const odbc::DriverFailure& failure) {
        EXPECT_EQ(failure.state(), "HY008") << failure.description();
    }
    EXPECT_GT(cancelledAt, 0);
    EXPECT_EQ(person.eventRuns, cancelledAt) << "the wait went on after the cancel";
    // The cancels that the driver was asked for, counted once the cancelled statement has gone: while it
    // lives the program cancels it again (after a second, and after three).
    auto cancelled = [] {
        std::vector<testing::DriverCall> cancels;
        for (const auto& call : testing::driverCalls())
            if (call.what == "cancel") cancels.push_back(call);
        return cancels;
    };
    auto freed = [](const std::string& statement) {
        for (const auto& call : testing::driverCalls())
            if (call.what == "free" && call.statement == statement) return true;
        return false;
    };
    for (int i = 0; i < 3000 && (cancelled().empty() || !freed(cancelled().front().statement)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(cancelled().empty()) << "no cancel reached the driver";
    EXPECT_TRUE(freed(cancelled().front().statement)) << "the cancelled statement was never freed";
    EXPECT_EQ(cancelled().size(), 1u) << [] {
        std::string calls;
        for (const auto& call : testing::driverCalls())
            calls += call.what + " " + call.statement + " " + call.text + "\n";
        return calls;
    }();
    EXPECT_TRUE(lock.held()) << "the statement ended only when the lock went";
}

// Exit while a command waits on a server that never answers: the program ends at once, whatever the command
// was doing; the window's events ran while it waited.
template <class Family>
class StoppedServerCommands : public testing::MessageCommands<Family> {
  protected:
    // Runs `command` with the server stopped; Exit comes at the third event pass. (The test's program does
    // not end: the server then goes on, so that the rest of the command runs.)
    void exitDuring(const std::function<void()>& command) {
        testing::ServerStall stall;
        ASSERT_TRUE(stall.stopped());
        int passes = 0;
        bool stoppedAtExit = false;
        this->t.person.duringEvents = [&] {
            if (++passes != 3) return;
            stoppedAtExit = stall.stopped();
            this->form.cmdExit.click();
            stall.resume();
        };
        command();
        this->t.person.duringEvents = nullptr;
        EXPECT_TRUE(stoppedAtExit) << "the command did not wait on the server";
        EXPECT_EQ(this->t.life.ended, 1);
    }
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(StoppedServerCommands, Families);

TYPED_TEST(StoppedServerCommands, ExitDuringARefillADeletionAndAReviewEndsTheProgram) {
    {
        SCOPED_TRACE("refill");
        this->exitDuring([&] { this->form.mnuRefresh.click(); });
    }
    {
        SCOPED_TRACE("deletion");
        this->t.life.ended = 0;
        this->form.mnuRefresh.click();  // the list as it was before the last case's Exit
        this->select(testing::standInId(201));
        this->exitDuring([&] { this->deleteSelected(true); });
    }
    {
        SCOPED_TRACE("review");
        this->t.life.ended = 0;
        this->form.mnuRefresh.click();
        this->form.gridMessages.moveToRow(1);
        this->exitDuring([&] { this->form.cmdReviewRecipients.click(); });
    }
}

template <class Family>
class StoppedServerCreate : public testing::CreateOn<Family> {};
TYPED_TEST_SUITE(StoppedServerCreate, Families);

TYPED_TEST(StoppedServerCreate, ExitDuringACreationEndsTheProgram) {
    bool stoppedAtExit = false;
    this->inDialog([&](SendNewForm& dialog) {
        this->fillIn(dialog, {this->wav});
        testing::ServerStall stall;
        ASSERT_TRUE(stall.stopped());
        int passes = 0;
        this->t.person.duringEvents = [&] {
            if (++passes != 3) return;
            stoppedAtExit = stall.stopped();
            this->t.program.endProgram();  // what Exit and the main window's close box do
            stall.resume();
        };
        dialog.cmdInsert.click();
        this->t.person.duringEvents = nullptr;
    });
    EXPECT_TRUE(stoppedAtExit) << "the creation did not wait on the server";
    EXPECT_EQ(this->t.life.ended, 1);
}

// The search's Cancel while its statement waits: the gate lets it through, the statement is cancelled and the
// dialog goes at once, without a word; OK meanwhile is a command the gate holds back.
TEST_F(StalledServer, CancelOfAStalledSearchLeavesAtOnce) {
    testing::TestProgram t{testing::standInRegistry()};
    testing::startOnFamily(t.program, testing::standInIsQuorum());
    SubscriberSearchForm search(t.program);
    search.load();
    setDatabaseLimits({15, 0});
    TableLock lock(kSubscribers, 60);
    bool cancelled = false;
    t.person.duringEvents = [&] {
        if (cancelled) return;
        cancelled = true;
        search.cmdOK.click();
        EXPECT_TRUE(search.isLoaded()) << "OK went through while the search ran";
        search.cmdCancel.click();
    };
    search.cmdSearch.click();
    t.person.duringEvents = nullptr;
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(search.isLoaded());
    EXPECT_TRUE(search.bCancelHit);
    EXPECT_TRUE(t.person.messages.empty()) << ::testing::PrintToString(t.person.messages);
    EXPECT_TRUE(lock.held()) << "the search was not cancelled";
}

// A search over its limit says so in one box, and the dialog stays with its caption row.
TEST_F(StalledServer, ASearchOverItsLimitShowsItsBox) {
    testing::TestProgram t{testing::standInRegistry()};
    testing::startOnFamily(t.program, testing::standInIsQuorum());
    SubscriberSearchForm search(t.program);
    search.load();
    TableLock lock(kSubscribers, 60);
    setDatabaseLimits({15, 1});
    search.cmdSearch.click();
    ASSERT_EQ(t.person.messages.size(), 1u) << ::testing::PrintToString(t.person.messages);
    EXPECT_EQ(t.person.messages[0].rfind("Error " + std::to_string(odbc::numberForState("HYT00")) + " (", 0),
              0u)
        << t.person.messages[0];
    EXPECT_NE(t.person.messages[0].find(") in procedure cmdSearch_Click of Form frmSubscriberSearch"),
              std::string::npos);
    EXPECT_TRUE(search.isLoaded());
    EXPECT_EQ(search.myGrid.RowCount(), 1);
    EXPECT_EQ(search.myGrid.CellText(0, 1), "Alias");
}

// Exit once an older-family message row has gone and before its voice file has: the end waits until the file
// has gone too, so that a close never falls between the two.
class CloseDuringADeletion4x : public testing::MessageCommands<testing::On4x> {};

TEST_F(CloseDuringADeletion4x, ExitBetweenARowAndItsFileEndsOnceTheFileHasGone) {
    // The driver writes down the statements, and holds the row's DELETE until an event pass lets it go.
    testing::DriverFaults recording;
    recording.recordCalls = true;
    recording.holdStatement = "DELETE ";
    testing::DriverFaultsScope calls(recording);
    const std::string id = testing::standInId(201);
    const auto filesBefore = streamFiles();
    select(id);
    // Whether the last DELETE has been executed, whether it is the row's (the recipients' comes first) and
    // whether its statement has gone since, as the driver saw them.
    struct LastDelete {
        bool executed = false;
        bool row = false;
        bool freed = false;
    };
    auto lastDelete = [] {
        LastDelete seen;
        std::string statement;
        for (const auto& call : testing::driverCalls()) {
            if (call.what == "execute" && call.text.rfind("DELETE ", 0) == 0) {
                seen = {true, call.text.find("Recipient") == std::string::npos, false};
                statement = call.statement;
            } else if (call.what == "free" && seen.executed && call.statement == statement) {
                seen.freed = true;
            }
        }
        return seen;
    };
    bool heldPassSeen = false;
    bool exitedBetween = false;
    int endedAtExit = -1;
    t.person.duringEvents = [&] {
        if (exitedBetween) return;
        // While the row's DELETE waits on the server, the window's events run too (the driver holds it until
        // one of them), and the row may be gone there once it has gone on (an Exit then ends at once and
        // leaves the file, never a row without it): this pass lets it go and end, so that the program's
        // wait for it ends at its next look. The event pass that follows is the one in which the program puts
        // the file's removal in the log.
        const LastDelete seen = lastDelete();
        if (!seen.executed) return;
        if (!seen.freed) {
            heldPassSeen = heldPassSeen || seen.row;
            testing::releaseHeldStatement();
            for (int i = 0; i < 3000 && !lastDelete().freed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The program's errand ends a moment after its statement: it then keeps or closes its connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return;
        }
        if (!seen.row) return;
        // The row's DELETE has returned (the program holds its end for the pair), the row has gone and its
        // file is still there.
        odbc::Connection look(kConnectionString);
        odbc::Statement row(look);
        row.execute("SELECT 1 FROM BroadcastMessage WHERE BroadcastMessageObjectID = '" + id + "'");
        if (SQLFetch(row.handle()) == SQL_SUCCESS || streamFiles() != filesBefore) return;
        exitedBetween = true;
        form.cmdExit.click();
        endedAtExit = t.life.ended;
    };
    deleteSelected(true);
    t.person.duringEvents = nullptr;

    ASSERT_TRUE(exitedBetween) << "no events ran between the row's deletion and its file's";
    EXPECT_TRUE(heldPassSeen) << "no event pass ran while the driver held the row's DELETE";
    EXPECT_EQ(endedAtExit, 0) << "the program ended between the row and its file";
    EXPECT_EQ(t.life.ended, 1) << "the program did not end once the file had gone";
    EXPECT_EQ(streamFiles().size(), filesBefore.size() - 1) << "the file stayed";
}

}  // namespace
}  // namespace pellucid
