#include "messages/MessageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/Text.h"
#include "support/DriverFaults.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

using testing::standInId;

// Holds a list row's cells as shown text, without the id, so that a test can compare a whole row
// at once.
struct Row {
    std::string sender, created, start, end, pending;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "{" << r.sender << " | " << r.created << " | " << r.start << " | " << r.end << " | "
               << r.pending << "}";
}

// The list's rows by message id (a message stored twice shows twice).
std::multimap<std::string, Row> rowsById(const Grid& grid) {
    // Row 0 is the caption, so the walk starts at 1. Ids are put in lower case, since the lookups
    // by `standInId` compare text exactly.
    std::multimap<std::string, Row> rows;
    auto cell = [&](long row, const char* key) { return grid.CellText(row, grid.ColumnIndexByKey(key)); };
    for (long r = 1; r < grid.RowCount(); ++r)
        rows.emplace(toLowerAscii(cell(r, "ObjectID")),
                     Row{cell(r, "Sender"), cell(r, "Created"), cell(r, "StartDate"), cell(r, "EndDate"),
                         cell(r, "Pending")});
    return rows;
}

template <class Family>
class MessageListOn : public Family {
  protected:
    // Comes first in a test. The log is opened last, and tests count on its first line being that
    // of the first refill. The test of an unreachable server passes another connection string.
    void startOn(bool quorum, const std::string& connectionString = kConnectionString) {
        testing::resetStandIn();
        testing::startOnFamily(t.program, quorum, connectionString);
        t.openLog();
    }
    testing::TestProgram t;
    Grid grid{messageListColumns()};
};
using MessageList = MessageListOn<testing::OnStandIn>;
using MessageList4x = MessageListOn<testing::On4x>;

// Cases both families hold under the same ids.
void expectCommonCases(const std::multimap<std::string, Row>& rows, int everyone) {
    // `everyone` is the full pending count, 5 on the older family and 6 on the newer. Message 205
    // shows all of it and 201 two fewer, so 3 or 4.
    const std::string all = std::to_string(everyone);
    auto one = [&](int id) {
        EXPECT_EQ(rows.count(standInId(id)), 1u) << id;
        return rows.find(standInId(id))->second;
    };
    EXPECT_EQ(one(201), (Row{"Alice Archer", "1/3/2024 09:15:30", "2/3/2024 08:00:00", "1/4/2024 18:00:00",
                             std::to_string(everyone - 2)}));
    // A message without a sender and one whose sender is not found are told apart: (none) brings
    // no box, while the two (unknown) rows account for the two boxes that `FillsEveryCase`
    // expects.
    EXPECT_EQ(one(202).sender, "(none)");
    EXPECT_EQ(one(203).sender, "(unknown)");
    EXPECT_EQ(one(204).sender, "(unknown)");
    EXPECT_EQ(one(205), (Row{"Bob Baker", "2/4/2024 11:00:00", "", "", all}));
    EXPECT_EQ(one(206), (Row{"Zoë O'Brien", "1/6/2024", "1/6/2024", "", "0"}));
    EXPECT_EQ(one(207).start, "");
    EXPECT_EQ(one(207).end, "15/7/2024 12:00:00");
    EXPECT_EQ(one(210).pending, "0");
    EXPECT_EQ(rows.count(standInId(209)), 2u);
}

TEST_F(MessageList, FillsEveryCase) {
    const bool quorum = testing::standInIsQuorum();
    startOn(quorum);
    RefreshMessageList(t.program, grid);
    const auto rows = rowsById(grid);
    expectCommonCases(rows, quorum ? 6 : 5);
    // Message 212 is checked on the newer family only. On the older one, 13 rows are the caption
    // and 12 messages, with the twice stored 209 counted twice.
    if (quorum)
        EXPECT_EQ(rows.find(standInId(212))->second.created, "11/8/2024 11:11:11");
    else
        EXPECT_EQ(grid.RowCount(), 13);
    const std::vector<std::string> boxes{
        "Could not find subscriber that created this message with ObjectID=" + standInId(199),
        "Could not find subscriber that created this message with ObjectID=" + standInId(104)};
    EXPECT_EQ(t.person.messages, boxes);

    const auto lines = t.logLines();
    const long messages = grid.RowCount() - 1;
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> head(lines.begin(), lines.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "Entering RefreshMessageList", "Querying vw_BroadcastMessage",
                        "vw_BroadcastMessage query complete",
                        " " + std::to_string(messages) + " records found in vw_BoradcastMessage"}));
    if (quorum) {
        EXPECT_EQ(lines.size(), 5u);  // the newer family logs no line per count query
    } else {
        EXPECT_EQ(lines[4], "Querying vw_BroadcastMessageRecipient count");
        EXPECT_EQ(lines[5], "Finished vw_BroadcastMessageRecipient count query");
        // Four opening lines, two per message and the closing one: with 12 messages, 4 + 24 + 1 =
        // 29.
        EXPECT_EQ(lines.size(), 4u + 2 * static_cast<std::size_t>(messages) + 1);
    }
    EXPECT_EQ(lines.back(), "Exiting RefreshMessageList");
}

// A sender whose display name is null shows as an empty sender, without a box, at every refill.
TEST_F(MessageList, ASenderWithoutANameShowsEmptyWithoutABox) {
    const bool quorum = testing::standInIsQuorum();
    startOn(quorum);
    testing::runOnStandIn(std::string("UPDATE Subscriber SET DisplayName = NULL WHERE ") +
                              (quorum ? "ObjectID" : "SubscriberObjectID") + " = ?",
                          {standInId(101)});
    // The second pass reuses program and grid, so a result kept from the first would show up as a
    // changed sender or an extra box.
    for (int refill = 0; refill < 2; ++refill) {
        t.person.messages.clear();
        RefreshMessageList(t.program, grid);
        EXPECT_EQ(rowsById(grid).find(standInId(201))->second.sender, "");
        EXPECT_EQ(t.person.messages.size(), 2u)
            << ::testing::PrintToString(t.person.messages);  // the two unknown
    }
}

// The real server's legacy driver gives the newer date types as text: the list shows them as dates all the
// same.
TEST_F(MessageList, DatesThatTheDriverGivesAsTextShowAsDates) {
    const bool quorum = testing::standInIsQuorum();
    startOn(quorum);
    testing::runOnStandIn(std::string("UPDATE BroadcastMessage SET ") +
                              (quorum ? "CreationDate" : "CreationTime") +
                              " = timestamp '2024-03-01 09:15:30.25' WHERE " +
                              (quorum ? "ObjectID" : "BroadcastMessageObjectID") + " = ?",
                          {standInId(201)});
    RefreshMessageList(t.program, grid);
    // This fill has no driver fault and serves as the reference, so it must come before the scope
    // that switches the fault on.
    const auto asDates = rowsById(grid);

    testing::DriverFaults legacy;
    legacy.datesAsText = true;
    testing::DriverFaultsScope scope(legacy);
    Grid asText{messageListColumns()};
    RefreshMessageList(t.program, asText);
    EXPECT_EQ(rowsById(asText), asDates);
    // Equality alone would also hold if both fills were wrong in the same way, so one date is
    // checked against its text. The stored quarter second must not show.
    EXPECT_EQ(asDates.find(standInId(201))->second.created, "1/3/2024 09:15:30");
}

TEST_F(MessageList4x, ColumnsAreFittedButTheHiddenIdIsNot) {
    startOn(false);
    RefreshMessageList(t.program, grid);
    // A column that is not fitted keeps the width 960, as the empty list in the next test shows;
    // the hidden column 5 must still have it.
    EXPECT_NE(grid.column(0).widthTwips, 960);
    EXPECT_EQ(grid.column(5).widthTwips, 960);
    EXPECT_TRUE(grid.ColumnHidden(5));
}

TEST_F(MessageList4x, NoMessagesLeavesTheCaptionRowOnly) {
    startOn(false);
    RefreshMessageList(t.program, grid);
    ASSERT_GT(grid.RowCount(), 1);
    testing::runOnStandIn("DELETE FROM BroadcastMessage");
    // The first grid has been fitted already, so only a new one can show that an empty result
    // leaves the widths alone.
    Grid fresh{messageListColumns()};
    RefreshMessageList(t.program, fresh);
    EXPECT_EQ(fresh.RowCount(), 1);
    EXPECT_EQ(fresh.column(0).widthTwips, 960);  // not refitted
    const auto lines = t.logLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{"Entering RefreshMessageList", "Querying vw_BroadcastMessage",
                                        "vw_BroadcastMessage query complete",
                                        "No records found in vw_BroadcastMessage query",
                                        "Exiting RefreshMessageList"}));
}

TEST_F(MessageList4x, UnreachableServerIsReportedAndTheListStaysEmpty) {
    startOn(false, testing::kNoSuchDatabase);
    // A leftover row, so that the count of one below proves the list is emptied even when the
    // query fails.
    grid.AddRow("");
    RefreshMessageList(t.program, grid);
    EXPECT_EQ(grid.RowCount(), 1);
    ASSERT_EQ(t.person.messages.size(), 2u);  // the query, then its row count
    for (const auto& message : t.person.messages) {
        EXPECT_EQ(message.rfind("Error ", 0), 0u) << message;
        EXPECT_NE(message.find(") in procedure RefreshMessageList of Form frmMain"), std::string::npos);
    }
    // A failed query does not end the refill: it goes on, takes the result for empty and logs its
    // way out.
    EXPECT_EQ(t.logLines(),
              (std::vector<std::string>{"Entering RefreshMessageList", "Querying vw_BroadcastMessage",
                                        "vw_BroadcastMessage query complete",
                                        "No records found in vw_BroadcastMessage query",
                                        "Exiting RefreshMessageList"}));
}

TEST_F(MessageList4x, StoppedServerIsReportedAndARestartedOneServesAgain) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in is stopped and started from the Linux side";
#else
    startOn(false);
    RefreshMessageList(t.program, grid);  // leaves pooled connections behind
    ASSERT_EQ(grid.RowCount(), 13);
    t.person.messages.clear();

    ASSERT_TRUE(testing::standIn("stop"));
    RefreshMessageList(t.program, grid);
    // Started again before anything is checked, since a failed ASSERT leaves the test and would
    // leave the server stopped for those after it.
    const bool restarted = testing::standIn("start");
    EXPECT_EQ(grid.RowCount(), 1);
    ASSERT_EQ(t.person.messages.size(), 2u);  // the query, then its row count
    EXPECT_NE(t.person.messages[0].find(") in procedure RefreshMessageList of Form frmMain"),
              std::string::npos);
    ASSERT_TRUE(restarted);

    t.person.messages.clear();
    RefreshMessageList(t.program, grid);  // connections pooled before the stop must not poison this
    EXPECT_EQ(grid.RowCount(), 13);
    EXPECT_EQ(t.person.messages.size(), 2u);  // only the two unknown senders
#endif
}

TEST_F(MessageList4x, NullCreationValueIsReportedOnceAndLeftEmpty) {
    startOn(false);
    testing::runOnStandIn(
        "UPDATE BroadcastMessage SET CreationTime = NULL WHERE BroadcastMessageObjectID = ?",
        {standInId(201)});
    RefreshMessageList(t.program, grid);
    const auto rows = rowsById(grid);
    EXPECT_EQ(rows.find(standInId(201))->second.created, "");
    // The sender is still filled in, so the null costs its own cell and does not end the work on
    // the row.
    EXPECT_EQ(rows.find(standInId(201))->second.sender, "Alice Archer");
    ASSERT_EQ(t.person.messages.size(), 3u);  // two unknown senders and the one report
    EXPECT_EQ(std::count(t.person.messages.begin(), t.person.messages.end(),
                         "Error 94 (Invalid use of Null) in procedure RefreshMessageList of Form frmMain"),
              1);
}

}  // namespace
}  // namespace pellucid
