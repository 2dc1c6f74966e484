// A server that does not answer: the messaging server holds a lock on a table that a statement reads. No
// statement waits longer than its limit, and closing a window cancels the statement it waits on.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "create/SendNewForm.h"
#include "mainwindow/MainForm.h"
#include "messages/MessageCommands.h"
#include "platform/EventPacer.h"
#include "platform/odbc/Odbc.h"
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

}  // namespace
}  // namespace pellucid
