#include <gtest/gtest.h>

#include <algorithm>

#include "create/CreateFixture.h"
#include "faults/ServerStops.h"
#include "messages/MessageCommands.h"
#include "views/SubscriberSearchForm.h"

// The database server stops before or in the middle of each command, on each family: the person is told, no
// success is claimed, nothing is lost, and once the server is back the next command works. Commands whose
// single query is fetched whole during its execution (the search, the review) cannot lose the server
// half-way through reading it: for them "during" is "before" or "after". Cases that exist elsewhere:
// MessageList4x.StoppedServerIsReportedAndARestartedOneServesAgain (a refill after a stop),
// Review.StoppedServerIsReportedOnceAndTheWindowStillOpens, Create.AServerStoppedBeforeInsertLeavesNothing,
// DeleteMessage4x.AStoppedServerIsReportedAndARestartedOneDeletes,
// Search.AFailingSearchKeepsTheCaptionRowAndSaysSoOnce.

namespace pellucid {
namespace {

using testing::standInId;
using testing::without;

#ifndef _WIN32
using testing::ServerStopsAt;
using testing::stopStandInNow;
#endif

#ifndef _WIN32
bool allAreReports(const std::vector<std::string>& said, const std::string& procedure) {
    return !said.empty() && std::all_of(said.begin(), said.end(), [&](const std::string& message) {
        return message.rfind("Error ", 0) == 0 &&
               message.find(") in procedure " + procedure) != std::string::npos;
    });
}

bool saysAnywhere(const std::vector<std::string>& said, const std::string& text) {
    return std::any_of(said.begin(), said.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

#endif

// A fixture whose tests stop the stand-in server, which only the Linux side can do: each test starts with no
// stop planted and ends with the server listening again.
template <class Base>
class StoppingTheServer : public Base {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the stand-in is stopped and started from the Linux side";
#else
        testing::dropServerStops();
#endif
        Base::SetUp();
    }
    void TearDown() override {
#ifndef _WIN32
        if (!testing::standInListens()) testing::standIn("start");
#endif
    }
};

template <class Family>
class ServerStops : public StoppingTheServer<testing::MessageCommands<Family>> {
  protected:
    long pendingOf(const std::string& id) {
        const Grid& grid = this->form.gridMessages;
        return std::stol(grid.CellText(this->rowOf(id), grid.ColumnIndexByKey("Pending")));
    }
#ifndef _WIN32
    // Deletes the message while the server stops as rows of `table` are about to go (`level`: "ROW" or
    // "STATEMENT"), then starts the server again: the person is told, and no deletion is claimed.
    void deleteAsTheServerStops(const std::string& id, const char* table, const char* level) {
        ServerStopsAt stops(table, "BEFORE DELETE", level);
        this->select(id);
        this->deleteSelected(true);
        // Error reports, and on the older family one word on what the deletion did before it stopped.
        std::vector<std::string> reports;
        long told = 0;
        for (const std::string& message : this->t.person.messages)
            if (message.rfind("The message was ", 0) == 0)
                ++told;
            else
                reports.push_back(message);
        EXPECT_EQ(told, this->quorum() ? 0 : 1) << ::testing::PrintToString(this->t.person.messages);
        EXPECT_TRUE(allAreReports(reports, ""));
        EXPECT_FALSE(saysAnywhere(this->t.person.messages, "Message deleted"));
        ASSERT_TRUE(stops.restart());
    }
    // Deletes the message again from a fresh list, with the server back: this time it goes.
    void deleteAgain(const std::string& id) {
        this->form.RefreshMessageList();
        this->t.person.messages.clear();
        this->select(id);
        this->deleteSelected(true);
        EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    }
#endif
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(ServerStops, Families);
using ServerStops4x = ServerStops<testing::On4x>;
using ServerStopsQrm = ServerStops<testing::OnQrm>;

#ifndef _WIN32
TYPED_TEST(ServerStops, ARefillThatLosesTheServerHalfwayMakesUpNoFigureAndTheNextIsWhole) {
    Grid& grid = this->form.gridMessages;
    const long whole = grid.RowCount();
    // The server goes once the messages are read: every sender and count is asked of a stopped server.
    this->t.person.eventRuns = 0;
    this->t.person.duringEvents = [&] {
        if (this->t.person.eventRuns == 4) {
            ASSERT_TRUE(stopStandInNow());
        }
    };
    this->form.mnuRefresh.click();
    this->t.person.duringEvents = nullptr;

    EXPECT_EQ(grid.RowCount(), whole);  // the messages were read before the stop
    for (long row = 1; row < grid.RowCount(); ++row)
        EXPECT_EQ(grid.CellText(row, grid.ColumnIndexByKey("Pending")), "") << row;
    EXPECT_TRUE(allAreReports(this->t.person.messages, "RefreshMessageList of Form frmMain"));
    // A sender that could not be asked for is not said to be missing.
    EXPECT_FALSE(saysAnywhere(this->t.person.messages, "Could not find subscriber"));
    EXPECT_EQ(this->t.logLines().back(), "Exiting RefreshMessageList");

    ASSERT_TRUE(testing::standIn("start"));
    this->t.person.messages.clear();
    this->form.mnuRefresh.click();
    EXPECT_EQ(grid.RowCount(), whole);
    EXPECT_EQ(this->t.person.messages, this->andRefill({}));
    EXPECT_EQ(this->pendingOf(standInId(201)), this->quorum() ? 4 : 3);
}

TYPED_TEST(ServerStops, ASearchAndAReviewAcrossAStop) {
    SubscriberSearchForm search(this->t.program);
    search.load();
    auto find = [&] {
        search.optSearchByLastName.choose();
        search.txtSearchString.edit("*");
        search.cmdSearch.click();
        return search.myGrid.RowCount() - 1;
    };
    const long everyone = find();
    ASSERT_GT(everyone, 0);
    this->select(standInId(201));
    this->form.cmdReviewRecipients.click();
    const long recipients = this->form.frmReviewRecipients.gridRecipients.RowCount();
    ASSERT_GT(recipients, 1);
    // The server goes while the found rows are shown: they were read whole, and stay.
    this->t.person.duringEvents = [&] { ASSERT_TRUE(stopStandInNow()); };
    EXPECT_EQ(find(), everyone);
    this->t.person.duringEvents = nullptr;
    EXPECT_FALSE(this->t.person.waitPointer);
    // With the server gone the search finds nothing and says so once; so does a review.
    EXPECT_EQ(find(), 0);
    EXPECT_TRUE(allAreReports(this->t.person.messages, "cmdSearch_Click"));
    EXPECT_EQ(this->t.person.messages.size(), 1u);
    this->t.person.messages.clear();
    this->form.cmdReviewRecipients.click();
    EXPECT_TRUE(allAreReports(this->t.person.messages, "UpdateRecipientsList_"));
    EXPECT_EQ(this->t.person.messages.size(), 1u);
    EXPECT_EQ(this->form.frmReviewRecipients.gridRecipients.RowCount(), 1);

    ASSERT_TRUE(testing::standIn("start"));
    this->t.person.messages.clear();
    EXPECT_EQ(find(), everyone);
    this->form.cmdReviewRecipients.click();
    EXPECT_TRUE(this->t.person.messages.empty());
    EXPECT_EQ(this->form.frmReviewRecipients.gridRecipients.RowCount(), recipients);
}

// The older family deletes the recipients, then each message row and its file. The server stops as the
// recipients go: nothing is deleted, and a second Delete does it all.
TEST_F(ServerStops4x, ADeletionCutAtTheRecipientsDeletesNothingAndTheNextDeletes) {
    const std::string id = standInId(201);
    const std::string file = this->folder + "BM_1709284530_welcome.wav";
    const auto serverBefore = this->serverRows();
    ASSERT_NO_FATAL_FAILURE(this->deleteAsTheServerStops(id, "BroadcastMessageRecipient", "STATEMENT"));
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(file)));
    EXPECT_EQ(this->serverRows(), serverBefore);

    this->deleteAgain(id);
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(file)));
}

// The server stops between the recipient rows (deleted and committed) and the message's row: the message
// row stays, and so does the file it names; the person is told, and a second Delete finishes the work.
TEST_F(ServerStops4x, AMessageRowThatCouldNotBeDeletedKeepsItsFile) {
    const std::string id = standInId(201);
    const std::string file = this->folder + "BM_1709284530_welcome.wav";
    const auto serverBefore = this->serverRows();
    ASSERT_NO_FATAL_FAILURE(this->deleteAsTheServerStops(id, "BroadcastMessage", "ROW"));
    EXPECT_EQ(this->serverRows(),
              (std::vector<std::multiset<std::string>>{serverBefore[0], without(serverBefore[1], id)}));
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(file)));
    this->form.RefreshMessageList();
    EXPECT_EQ(this->pendingOf(id), 0);

    this->deleteAgain(id);
    EXPECT_FALSE(std::filesystem::exists(pathFromUtf8(file)));
}

// The newer family's server deletes a message in one call: cut short, it leaves the message whole.
TEST_F(ServerStopsQrm, ADeletionCutShortLeavesTheMessageWholeAndTheNextDeletes) {
    const std::string id = standInId(209);
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    ASSERT_NO_FATAL_FAILURE(this->deleteAsTheServerStops(id, "BroadcastMessageRecipient", "STATEMENT"));
    ASSERT_FALSE(this->t.person.messages.empty());
    EXPECT_NE(this->t.person.messages[0].find(") in procedure DeleteBroadcastMessage of Module Module1"),
              std::string::npos);
    EXPECT_EQ(this->serverRows(), serverBefore);
    EXPECT_EQ(this->streamFiles(), filesBefore);

    this->deleteAgain(id);
    EXPECT_EQ(this->rowOf(id), 0);
}
#endif

// Creation: the server stops once the voice file was copied, as the registration starts (on the newer
// family that is after the name was allocated and committed), or, on the newer family, during the allocation.
template <class Family>
class CreateServerStops : public StoppingTheServer<testing::CreateOn<Family>> {
  protected:
    void insert() {
        this->t.person.messages.clear();
        this->inDialog([&](SendNewForm& dialog) {
            this->fillIn(dialog, {this->wav});
            dialog.cmdInsert.click();
        });
    }
    std::string procedure() const {
        return this->quorum() ? "AddBroadcastMessage_QRM of Form frmSendNew"
                              : "AddBroadcastMessage_4x of Form frmSendNew";
    }
};
using CreateFamilies = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(CreateServerStops, CreateFamilies);
using CreateServerStopsQrm = CreateServerStops<testing::OnQrm>;

#ifndef _WIN32
TYPED_TEST(CreateServerStops, AStopBetweenTheCopyAndTheRegistrationKeepsTheFileAndSaysSo) {
    const std::int64_t messages = this->messageCount();
    {
        ServerStopsAt stops(this->quorum() ? "StreamFile" : "BroadcastMessage", "BEFORE INSERT", "ROW");
        this->insert();
        ASSERT_TRUE(stops.restart());
    }
    // Whether the server kept the message cannot be asked of a stopped server: the file stays, named.
    const auto files = testing::filesIn(this->streams);
    ASSERT_EQ(files.size(), 1u);
    const auto kept = this->streams / pathFromUtf8(*files.begin());
    ASSERT_EQ(this->t.person.messages.size(), 2u);
    EXPECT_TRUE(allAreReports({this->t.person.messages[0]}, this->procedure())) << this->t.person.messages[0];
    EXPECT_EQ(this->t.person.messages[1],
              "The message may have been added on the server; its voice file " + utf8Of(kept) + " was kept.");
    EXPECT_EQ(testing::readFile(kept), testing::readFile(this->wav));
    EXPECT_EQ(this->messageCount(), messages);
    const auto lines = this->t.logLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.ends_with(" Adding new broadcast message"); }),
              1);

    this->insert();
    EXPECT_EQ(this->t.person.messages, std::vector<std::string>{"Message added"});
    EXPECT_EQ(this->messageCount(), messages + 1);
    EXPECT_EQ(testing::filesIn(this->streams).size(), 2u);
}

TEST_F(CreateServerStopsQrm, AStopDuringTheAllocationCopiesNothingAndRegistersNothing) {
    const std::int64_t messages = messageCount();
    {
        ServerStopsAt stops("VoiceFileAllocation", "BEFORE INSERT", "ROW");
        insert();
        ASSERT_TRUE(stops.restart());
    }
    ASSERT_EQ(this->t.person.messages.size(), 1u);
    EXPECT_TRUE(allAreReports(this->t.person.messages, procedure())) << this->t.person.messages[0];
    EXPECT_TRUE(testing::filesIn(streams).empty());
    EXPECT_EQ(messageCount(), messages);

    insert();
    EXPECT_EQ(this->t.person.messages, std::vector<std::string>{"Message added"});
    EXPECT_EQ(messageCount(), messages + 1);
}
#endif

}  // namespace
}  // namespace pellucid
