#include "views/ReviewRecipientsForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "mainwindow/MainForm.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

using testing::standInId;

struct Recipient {
    std::string first, last, alias, extension;
    CheckState listened;
    bool operator<(const Recipient& o) const {
        return std::tie(extension, first, listened) < std::tie(o.extension, o.first, o.listened);
    }
    bool operator==(const Recipient&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Recipient& r) {
    return out << "{" << r.first << " " << r.last << " " << r.alias << " " << r.extension << " "
               << static_cast<int>(r.listened) << "}";
}

// The list's rows in a fixed order (the server returns them in its own); the check column never holds text.
std::vector<Recipient> recipientsOf(const Grid& grid) {
    std::vector<Recipient> rows;
    auto cell = [&](long row, const char* key) { return grid.CellText(row, grid.ColumnIndexByKey(key)); };
    for (long r = 1; r < grid.RowCount(); ++r) {
        EXPECT_EQ(cell(r, "Listened"), "") << r;
        rows.push_back({cell(r, "FirstName"), cell(r, "LastName"), cell(r, "Alias"), cell(r, "Extension"),
                        grid.CellChecked(r, grid.ColumnIndexByKey("Listened"))});
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

constexpr CheckState kHeard = CheckState::Checked;
constexpr CheckState kNotHeard = CheckState::Unchecked;

// Who received message 201: Alice and Bob heard it; Carol has two subscriber rows, so she is listed twice.
std::vector<Recipient> recipientsOf201(bool quorum) {
    std::vector<Recipient> rows{{"Alice", "Archer", "aarcher", "1001", kHeard},
                                {"Bob", "Baker", "bbaker", "1002", kHeard},
                                {"Zoë", "O'Brien", "zobrien", "1003", kNotHeard},
                                {"Carol", "Carter", "ccarter", "1004", kNotHeard},
                                {"Carol", "Carter", "ccarter", "1004", kNotHeard},
                                {"Eve", "Bakerson", "ebakerson", "1006", kNotHeard}};
    if (quorum) rows.push_back({"Dan", "Dunn", "ddunn", "1005", kNotHeard});
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The main window on this run's family, its list filled; the helpers below play the person.
class Review : public testing::OnStandIn {
  public:
    void SetUp() override {
        OnStandIn::SetUp();
        testing::startOnFamily(t.program, quorum());
        main.RefreshMessageList();
        t.person.messages.clear();  // the list's own boxes about unknown senders
        // What the person sees when the window is up.
        t.windows.answers["frmReviewRecipients"] = [this](Form& form) {
            auto& review = static_cast<ReviewRecipientsForm&>(form);
            seen = recipientsOf(review.gridRecipients);
            seenWidths.clear();
            for (long c = 0; c < 5; ++c) seenWidths.push_back(review.gridRecipients.column(c).widthTwips);
            review.cmdExit.click();
        };
    }
    static bool quorum() { return testing::standInIsQuorum(); }
    const char* procedure() const {
        return quorum() ? "UpdateRecipientsList_QRM" : "UpdateRecipientsList_4x";
    }

    // Selects the message's row in the main list and presses Review Recipients.
    void review(int message) {
        long row = 0;
        for (long r = 1; r < main.gridMessages.RowCount(); ++r)
            if (main.gridMessages.CellText(r, main.gridMessages.ColumnIndexByKey("ObjectID")) ==
                standInId(message))
                row = r;
        ASSERT_GT(row, 0) << message;
        main.gridMessages.moveToRow(row);
        seen.clear();
        main.cmdReviewRecipients.click();
    }

    // Reviews one identifier directly, as the main window hands it over.
    std::vector<Recipient> reviewId(const std::string& id) {
        main.frmReviewRecipients.strBroadcastMessageObjectID = id;
        t.program.platform.windows.showModal(main.frmReviewRecipients);
        return seen;
    }

    testing::TestProgram t;
    MainForm main{t.program};
    std::vector<Recipient> seen;
    std::vector<int> seenWidths;
};

TEST_F(Review, ListsRecipientsWithWhetherTheyHeardIt) {
    review(201);
    EXPECT_EQ(t.windows.shownModal, std::vector<std::string>{"frmReviewRecipients"});
    EXPECT_EQ(seen, recipientsOf201(quorum()));
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_EQ(main.frmReviewRecipients.strBroadcastMessageObjectID, standInId(201));  // kept after closing
    EXPECT_FALSE(main.frmReviewRecipients.isLoaded());
    EXPECT_NE(seenWidths[2], 960);  // fitted to the aliases

    // Exit unloaded the window: the next review loads it afresh and shows only that message's recipients.
    review(206);
    EXPECT_EQ(seen.size(), recipientsOf201(quorum()).size());
    for (const Recipient& r : seen) EXPECT_EQ(r.listened, kHeard) << r;
    EXPECT_EQ(t.windows.shownModal.size(), 2u);
}

TEST_F(Review, SubscriberWithTwoExtensionsIsListedOncePerExtension) {
    // One of Carol's two subscriber rows gets another extension.
    const char* id = quorum() ? "ObjectID" : "SubscriberObjectID";
    testing::runOnStandIn(
        std::string("UPDATE Subscriber SET DTMFAccessID = '1014' WHERE RowID = (SELECT max(RowID) "
                    "FROM Subscriber WHERE ") +
            id + " = ?)",
        {standInId(104)});
    review(203);
    std::vector<std::string> carol;
    for (const Recipient& r : seen)
        if (r.alias == "ccarter") carol.push_back(r.extension);
    EXPECT_EQ(carol, (std::vector<std::string>{"1004", "1014"}));
}

TEST_F(Review, IdentifiersThatFindNoRecipients) {
    const std::string failure = ") in procedure " + std::string(procedure()) + " of Form frmReviewRecipients";
    struct Case {
        std::string id;
        std::string message;  // the one box shown, or what it ends with
    };
    const Case cases[] = {
        {standInId(210), ""},  // a message without recipients
        {"", kNoMessageObjectIdMessage},
        // The identifier is a value, never part of the statement.
        {standInId(201) + "' OR '1'='1", failure},
    };
    for (const Case& c : cases) {
        main.frmReviewRecipients.gridRecipients.AddRow("left over");  // the list is emptied first
        t.person.messages.clear();
        EXPECT_TRUE(reviewId(c.id).empty()) << c.id;
        if (c.message.empty()) {
            EXPECT_TRUE(t.person.messages.empty()) << c.id;
        } else {
            ASSERT_EQ(t.person.messages.size(), 1u) << c.id;
            const std::string& shown = t.person.messages[0];
            EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.message.size())), c.message);
        }
    }
    EXPECT_EQ(t.windows.shownModal.size(), 3u);  // the window opens each time
}

TEST_F(Review, EachCellThatCannotBeWrittenIsReportedAndTheRowStays) {
    // A listened value the check box has no state for.
    if (quorum())
        testing::runOnStandIn(
            "UPDATE BroadcastMessageRecipient SET Status = 2 WHERE BroadcastMessageObjectID = ? "
            "AND SubscriberObjectID = ?",
            {standInId(201), standInId(103)});
    else
        testing::runOnStandIn(
            "UPDATE BroadcastMessageRecipient SET Listened = 2 WHERE Message = ? AND Subscriber = ?",
            {standInId(201), standInId(103)});
    review(201);
    EXPECT_EQ(t.person.messages,
              std::vector<std::string>{"Error 380 (Invalid property value) in procedure " +
                                       std::string(procedure()) + " of Form frmReviewRecipients"});
    auto expectedRows = recipientsOf201(quorum());
    for (Recipient& r : expectedRows)
        if (r.alias == "zobrien") r.listened = CheckState::None;
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(seen, expectedRows);
}

// A subscriber without an extension (a system subscriber), or without names, is valid data: its cells are
// empty, and nothing is reported.
TEST_F(Review, ARecipientWithoutExtensionOrNamesHasEmptyCellsAndNoBox) {
    testing::runOnStandIn(std::string("UPDATE Subscriber SET DTMFAccessID = NULL, FirstName = NULL, "
                                      "LastName = NULL, Alias = NULL WHERE ") +
                              (quorum() ? "ObjectID" : "SubscriberObjectID") + " = ?",
                          {standInId(106)});
    review(201);
    EXPECT_TRUE(t.person.messages.empty()) << ::testing::PrintToString(t.person.messages);
    auto expectedRows = recipientsOf201(quorum());
    for (Recipient& r : expectedRows)
        if (r.alias == "ebakerson") r = {"", "", "", "", r.listened};
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(seen, expectedRows);
}

TEST_F(Review, StoppedServerIsReportedOnceAndTheWindowStillOpens) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in is stopped and started from the Linux side";
#else
    review(201);  // leaves pooled connections behind
    ASSERT_FALSE(seen.empty());
    ASSERT_TRUE(testing::standIn("stop"));
    review(201);
    const bool restarted = testing::standIn("start");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(t.windows.shownModal.size(), 2u);
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_NE(t.person.messages[0].find(") in procedure " + std::string(procedure()) +
                                        " of Form frmReviewRecipients"),
              std::string::npos)
        << t.person.messages[0];
    ASSERT_TRUE(restarted);
#endif
}

// What a view of the recipient grid draws: the column widths each time it is told to show the grid afresh.
class DrawnWidths : public GridObserver {
  public:
    explicit DrawnWidths(const Grid& grid) : grid_(grid) {}
    void gridChanged() override {
        std::vector<int> widths;
        for (long c = 0; c < grid_.ColumnCount(); ++c) widths.push_back(grid_.column(c).widthTwips);
        drawn.push_back(widths);
    }
    void currentRowChanged() override {}
    std::vector<std::vector<int>> drawn;

  private:
    const Grid& grid_;
};

TEST_F(Review, EachOpeningStartsFromTheDesignedColumnWidths) {
    Grid& grid = main.frmReviewRecipients.gridRecipients;
    std::vector<int> designed;
    for (const GridColumn& column : recipientListColumns()) designed.push_back(column.widthTwips);
    ASSERT_EQ(designed, std::vector<int>(5, 960));
    DrawnWidths view(grid);
    grid.setObserver(&view);

    review(201);
    const auto firstOpening = view.drawn;
    ASSERT_GE(firstOpening.size(), 2u);
    EXPECT_EQ(firstOpening.front(), designed);  // before the fill fits them
    EXPECT_NE(firstOpening.back(), designed);
    const std::vector<int> fitted = seenWidths;
    EXPECT_EQ(firstOpening.back(), fitted);

    // The closed window's columns fitted far wider, as after a message with long names.
    grid.AddRow("");
    for (long c = 0; c < 4; ++c) grid.SetCellText(grid.RowCount() - 1, c, std::string(60, 'W'));
    grid.FitColumnWidths(0, 4);
    ASSERT_GT(grid.column(0).widthTwips, fitted[0]);

    view.drawn.clear();
    review(201);
    EXPECT_EQ(view.drawn, firstOpening);  // the same widths drawn in the same order
    EXPECT_EQ(seenWidths, fitted);
    grid.setObserver(nullptr);
}

TEST(ReviewButton, WithoutASelectedMessageOpensNothing) {
    testing::TestProgram t;
    MainForm main(t.program);
    main.cmdReviewRecipients.click();  // an empty list
    main.gridMessages.AddRow("");
    main.gridMessages.moveToRow(0);  // the caption row
    main.cmdReviewRecipients.click();
    EXPECT_EQ(t.person.messages, std::vector<std::string>(2, "You must select a message to review first."));
    EXPECT_TRUE(t.windows.shownModal.empty());
}

TEST(ReviewWindow, ResizeKeepsTheGridAndExitInPlaceDownToTheMinimum) {
    testing::TestProgram t;
    ReviewRecipientsForm form(t.program);
    struct Case {
        TwipsSize outer;
        std::optional<TwipsSize> request;
        TwipsRect grid, exit;
    };
    const Case cases[] = {
        // The designed window in its designed frame gives back the designed places.
        {{6420, 3600}, std::nullopt, {30, 30, 6225, 2505}, {5310, 2700, 975, 465}},
        {{5000, 2100}, std::nullopt, {30, 30, 4805, 1005}, {3890, 1200, 975, 465}},
        {{4000, 3000}, TwipsSize{5000, 3000}, {30, 30, 4805, 1905}, {3890, 2100, 975, 465}},
        {{100, 100}, TwipsSize{5000, 2100}, {30, 30, 4805, 1005}, {3890, 1200, 975, 465}},
    };
    for (const Case& c : cases) {
        form.resize(c.outer, false);
        EXPECT_EQ(form.outerSizeRequest, c.request) << c.outer.width;
        EXPECT_EQ(form.gridRecipients.rect, c.grid) << c.outer.width;
        EXPECT_EQ(form.cmdExit.rect, c.exit) << c.outer.width;
    }
    form.resize({100, 100}, true);  // minimized: nothing moves
    EXPECT_EQ(form.cmdExit.rect, cases[3].exit);
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_EQ(form.minimumOuterSize, (TwipsSize{5000, 2100}));
}

}  // namespace
}  // namespace pellucid
