// Work that the program gives up on (over its limit, or cancelled) is told truly: work that finished keeps
// its outcome, a change that the server completes after it was reported as failed leaves a trace in the run
// log and the list shows the server's truth, and a deletion stops at its first failed step.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "messages/DeleteMessage.h"
#include "messages/MessageCommands.h"
#include "platform/Database.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/Running.h"
#include "support/DriverStatements.h"
#include "support/ServerStall.h"
#include "support/StandIn.h"

namespace pellucid {
namespace {

using testing::TableLock;

// The changes that the program tells as completed after it gave them up, gathered as it hands them on.
struct LateChangesTold {
    LateChangesTold() { odbc::givenUpChangesCompleted(); }  // none from before
    // Waits up to `guard` until `done` holds, gathering what is told meanwhile; false when it never held.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds guard) {
        const auto until = std::chrono::steady_clock::now() + guard;
        for (;;) {
            for (std::string& change : odbc::givenUpChangesCompleted()) told.push_back(std::move(change));
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> told;
};

// Work that ends at the moment its waiter cancels it: each piece either finished before the waiter decided
// (it then reports success) or was given up (it then reports HY008, and a change that completed anyway is
// handed on as completed late). No change is lost between the two, and none counts twice.
TEST(GivenUpWork, FinishedOrGivenUpIsDecidedOnceAndEveryLateChangeIsTold) {
    LateChangesTold late;
    std::atomic<int> applied{0};
    int succeeded = 0;
    int givenUp = 0;
    std::mt19937 random(20261218);
    for (int i = 0; i < 400; ++i) {
        const int workSpins = static_cast<int>(random() % 400);
        const int cancelAfter = static_cast<int>(random() % 3);
        std::shared_ptr<odbc::Errand> running;
        int passes = 0;
        try {
            odbc::runAside(
                [&applied, workSpins] {
                    for (int s = 0; s < workSpins; ++s) std::this_thread::yield();
                    ++applied;
                },
                [&] {
                    if (passes++ == cancelAfter) odbc::cancel(running);
                },
                std::chrono::milliseconds(0), &running, "change " + std::to_string(i));
            ++succeeded;
        } catch (const odbc::DriverFailure& failure) {
            EXPECT_EQ(failure.state(), "HY008") << failure.description();
            ++givenUp;
        }
        // Each piece ends, and is told, before the next starts: a flood of work given up at once would meet
        // the bound on workers.
        ASSERT_TRUE(late.waitFor(
            [&] { return applied == i + 1 && succeeded + static_cast<int>(late.told.size()) == i + 1; },
            std::chrono::seconds(30)))
            << "piece " << i << ": " << applied << " applied, " << succeeded << " succeeded, " << givenUp
            << " given up, " << late.told.size() << " told as completed late";
    }
    EXPECT_EQ(applied.load(), 400);
    EXPECT_EQ(static_cast<int>(late.told.size()), givenUp);
}

// Work that fails after it was given up changed nothing: it is not told as a late change.
TEST(GivenUpWork, WorkThatFailsAfterItWasGivenUpIsNoLateChange) {
    LateChangesTold late;
    std::shared_ptr<odbc::Errand> running;
    std::atomic<bool> release{false};
    auto owned = std::make_shared<int>(0);
    const std::weak_ptr<int> workAlive = owned;
    EXPECT_THROW(odbc::runAside(
                     [&release, owned = std::move(owned)] {
                         while (!release) std::this_thread::yield();
                         throw Failure(1, "refused");
                     },
                     [&] { odbc::cancel(running); }, std::chrono::milliseconds(1), &running, "a change"),
                 odbc::DriverFailure);
    release = true;
    // The work's objects go once it has ended; what becomes of it is decided at once after that, so a change
    // told in error would be told well within the moment waited here.
    ASSERT_TRUE(late.waitFor([&] { return workAlive.expired(); }, std::chrono::seconds(30)));
    late.waitFor([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(late.told.empty()) << late.told.front();
}

// An older-family deletion whose first step, the recipients' DELETE, times out on a locked table deletes
// nothing after it: the message's rows and its voice file stay (the stand-in, like a server whose schema
// lacks it, has no foreign key from the recipients to the messages), and the person is told so.
class GivenUpDeletion4x : public testing::MessageCommands<testing::On4x> {};

TEST_F(GivenUpDeletion4x, ALockedRecipientTableStopsTheDeletionAtItsFirstStep) {
    const std::string id = testing::standInId(201);
    const auto rowsBefore = serverRows();
    const auto filesBefore = streamFiles();
    select(id);
    setDatabaseLimits({15, 1});
    std::optional<TableLock> lock;
    lock.emplace("BroadcastMessageRecipient", 60);
    // Once the deletion has said what became of it, the lock goes, so that the refill reads the list.
    t.person.duringEvents = [&] {
        if (!t.person.messages.empty()) lock.reset();
    };
    deleteSelected(true);
    t.person.duringEvents = nullptr;
    lock.reset();
    setDatabaseLimits({});

    const auto& said = t.person.messages;
    ASSERT_GE(said.size(), 2u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind("Error " + std::to_string(odbc::numberForState("HYT00")) + " (", 0), 0u)
        << said[0];
    EXPECT_NE(said[0].find(") in procedure DeleteBroadcastMessage of Module Module1"), std::string::npos);
    EXPECT_EQ(said[1], "The message was not deleted.");
    EXPECT_EQ(std::count(said.begin(), said.end(), "Message deleted"), 0);
    ASSERT_TRUE(testing::driverStatementsEnded(std::chrono::seconds(30)));
    EXPECT_EQ(serverRows(), rowsBefore);
    EXPECT_EQ(streamFiles(), filesBefore);
    EXPECT_GT(rowOf(id), 0);
}

// A deletion on a server that never answers fails within its own limit, not the sum of several: the reset of
// the kept connection, the fresh login that would replace it and the statement share the one statement limit,
// even with no login limit at all; and the deletion stops at that first failure.
template <class Family>
class StoppedServerDeletion : public testing::MessageCommands<Family> {};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(StoppedServerDeletion, Families);

TYPED_TEST(StoppedServerDeletion, FailsWithinItsOwnLimitAndStopsThere) {
    this->select(testing::standInId(201));
    bool endedWhileStopped = false;
    {
        testing::ServerStall stall(60);
        ASSERT_TRUE(stall.stopped());
        setDatabaseLimits({0, 1});
        this->t.person.answers = {true};
        // The deletion alone: its list's refill would wait on the stopped server too.
        DeleteBroadcastMessage(this->t.program, testing::standInId(201));
        endedWhileStopped = stall.stillStopped();
    }
    setDatabaseLimits({});
    EXPECT_TRUE(endedWhileStopped) << "the deletion waited for the server to come back";
    const auto& said = this->t.person.messages;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].rfind("Error " + std::to_string(odbc::numberForState("HYT00")) + " (", 0), 0u)
        << said[0];
    std::vector<std::string> expected{said[0]};
    if (!this->quorum()) expected.push_back("The message was not deleted.");
    EXPECT_EQ(said, expected);
}

// A deletion given up (Exit) while its procedure waits on the server, whose cancel cannot reach the server
// (its postmaster, which takes cancels, is stopped), and which the server then completes: the run log names
// the change and that it was reported as failed, and the list is refilled from the server once no command
// runs.
class GivenUpDeletionQrm : public testing::MessageCommands<testing::OnQrm> {};

TEST_F(GivenUpDeletionQrm, ADeletionCompletedAfterItWasGivenUpIsLoggedAndTheListRefilled) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in's processes are watched from the Linux side";
#else
    const std::string id = testing::standInId(201);
    select(id);
    setDatabaseLimits({15, 0});
    // A session of its own that watches the message, while no new session can start.
    odbc::Connection watch(std::string(kConnectionString) + ";;;");
    auto messageGone = [&] {
        odbc::Statement look(watch);
        look.execute("SELECT 1 FROM BroadcastMessage WHERE ObjectID = '" + id + "'");
        return SQLFetch(look.handle()) == SQL_NO_DATA;
    };
    std::optional<TableLock> lock;
    lock.emplace("BroadcastMessage", 60);
    testing::rowsOf("SELECT '' AS r");  // a connection kept for the deletion, which no login could make now
    std::optional<testing::ServerStall> stall;
    stall.emplace(60, true, true);
    ASSERT_TRUE(stall->stopped());
    int phase = 0;
    t.person.duringEvents = [&] {
        if (phase == 0 && lock->someoneWaits()) {
            phase = 1;
            form.cmdExit.click();  // gives the deletion up; its cancel waits on the stopped postmaster
        } else if (phase == 1 && !t.person.messages.empty()) {
            // The deletion has been reported as failed: the lock goes, the server completes it, and only
            // then can its cancel arrive.
            phase = 2;
            lock.reset();
            for (int i = 0; i < 1000 && !messageGone(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            stall->resume();
        }
    };
    deleteSelected(true);
    t.person.duringEvents = nullptr;
    stall.reset();
    lock.reset();
    setDatabaseLimits({});

    ASSERT_EQ(phase, 2) << ::testing::PrintToString(t.person.messages);
    EXPECT_EQ(t.life.ended, 1);
    const auto& said = t.person.messages;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].rfind("Error " + std::to_string(odbc::numberForState("HY008")) + " (", 0), 0u)
        << said[0];
    EXPECT_EQ(std::count(said.begin(), said.end(), "Message deleted"), 0);
    EXPECT_TRUE(messageGone());

    // The news reaches the window's thread: the log says what happened, and the list is read again.
    const auto logged = t.logLines().size();
    EXPECT_GT(t.life.runPosted(), 0u);
    const auto lines = t.logLines();
    const auto trace =
        std::find_if(lines.begin() + static_cast<long>(logged), lines.end(), [&](const auto& line) {
            return line.find(
                       "The server completed a change after it was reported as failed: "
                       "csp_BroadcastMessageDelete") != std::string::npos &&
                   line.find(id) != std::string::npos;
        });
    ASSERT_NE(trace, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(trace, lines.end(), "Entering RefreshMessageList"), lines.end());
    EXPECT_EQ(rowOf(id), 0);
#endif
}

}  // namespace
}  // namespace pellucid
