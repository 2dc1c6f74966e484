#include "views/SubscriberSearchForm.h"

#include <gtest/gtest.h>

#include <set>

#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

using testing::standInId;
using Names = std::multiset<std::string>;

// The search dialog, shown, on a program past start-up on the family of this run's stand-in (or on a
// database of the test's choice).
class SearchFixture {
  public:
    explicit SearchFixture(const std::string& connectionString = kConnectionString) {
        testing::startOnFamily(t.program, testing::standInIsQuorum(), connectionString);
        form.load();
        form.shown();
    }

    // Searches as the person does: chooses the option, types the text, clicks Search.
    Names search(OptionButton& option, const std::string& text) {
        option.choose();
        form.txtSearchString.edit(text);
        form.cmdSearch.click();
        Names names;
        for (long row = 1; row < form.myGrid.RowCount(); ++row)
            names.insert(form.myGrid.CellText(row, form.myGrid.ColumnIndexByKey("DisplayName")));
        return names;
    }
    long rowOf(const std::string& displayName) {
        for (long row = 1; row < form.myGrid.RowCount(); ++row)
            if (form.myGrid.CellText(row, 2) == displayName) return row;
        ADD_FAILURE() << displayName << " is not listed";
        return 0;
    }

    testing::TestProgram t;
    SubscriberSearchForm form{t.program};
};

class Search : public testing::OnStandIn, public SearchFixture {
  protected:
    static bool quorum() { return testing::standInIsQuorum(); }
};

struct SearchCase {
    OptionButton SubscriberSearchForm::*option;
    std::string text;
    Names found;
};

const Names kReceivers = {"Alice Archer", "Bob Baker", "Zoë O'Brien", "Carol Carter", "Eve Bakerson"};

// The older family leaves subscribers of type 2 (Dan Dunn) out; the newer family has no such filter.
TEST_F(Search, OptionsPatternsAndTheTypeFilter) {
    const Names dan = quorum() ? Names{"Dan Dunn"} : Names{};
    Names everyone = kReceivers;
    everyone.insert(dan.begin(), dan.end());
    const auto last = &SubscriberSearchForm::optSearchByLastName;
    const SearchCase cases[] = {
        {last, "*", everyone},  // Carol's two rows show once
        {last, "Baker*", {"Bob Baker", "Eve Bakerson"}},
        {last, "*son", {"Eve Bakerson"}},
        {last, "B*r", {"Bob Baker"}},
        {last, "*ak*", {"Bob Baker", "Eve Bakerson"}},
        {last, "baker", {"Bob Baker"}},  // the database's collation: no case
        {last, "O'B*", {"Zoë O'Brien"}},
        {last, "O'Brien", {"Zoë O'Brien"}},
        {last, "%ak%", {"Bob Baker", "Eve Bakerson"}},
        {last, "Bake_", {"Bob Baker"}},
        {last, "x' OR '1'='1", {}},
        {last, "\\", {}},  // the server's LIKE has no escape character: a backslash is itself
        {last, "\\Baker", {}},
        {last, "Dunn", dan},
        {last, "Carter", {"Carol Carter"}},
        {&SubscriberSearchForm::optSearchByFirstName, "Bob", {"Bob Baker"}},
        {&SubscriberSearchForm::optSearchByFirstName, "Baker", {}},
        {&SubscriberSearchForm::optSearchByAlias, "*son", {"Eve Bakerson"}},
        {&SubscriberSearchForm::optSearchByAlias, "c*", {"Carol Carter"}},
        {&SubscriberSearchForm::optSearchByExtension, "1006", {"Eve Bakerson"}},
        {&SubscriberSearchForm::optSearchByExtension, "100_", everyone},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(search(form.*c.option, c.text), c.found) << (form.*c.option).name() << " " << c.text;
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_FALSE(t.person.waitPointer);
}

// The server's LIKE reads "[...]" as a set of characters; what the person types is searched for as itself,
// "*", "%" and "_" aside.
TEST_F(Search, BracketsAndCaretsAreSearchedForAsThemselves) {
    const std::string id = quorum() ? "ObjectID" : "SubscriberObjectID";
    testing::runOnStandIn("UPDATE Subscriber SET LastName = ? WHERE " + id + " = ?",
                          {"[Archer]", standInId(101)});
    testing::runOnStandIn("UPDATE Subscriber SET LastName = ? WHERE " + id + " = ?",
                          {"^Bakerson]", standInId(106)});
    const auto last = &SubscriberSearchForm::optSearchByLastName;
    const SearchCase cases[] = {
        {last, "[Archer]", {"Alice Archer"}},
        {last, "[arch*", {"Alice Archer"}},
        {last, "[B]aker", {}},
        {last, "[A-C]*", {}},
        {last, "[^x]*", {}},
        {last, "[[]*", {}},
        {last, "^*", {"Eve Bakerson"}},
        {last, "*]", {"Alice Archer", "Eve Bakerson"}},
        {last, "*son]", {"Eve Bakerson"}},
        {last, "_Bakerson]", {"Eve Bakerson"}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(search(form.*c.option, c.text), c.found) << (form.*c.option).name() << " " << c.text;
    EXPECT_TRUE(t.person.messages.empty());
}

TEST_F(Search, TheResultGridAndChoosingARow) {
    EXPECT_EQ(form.screenPosition, (TwipsPoint{200, 200}));
    EXPECT_FALSE(form.hasCloseBox);
    // Before a search: the designed captions only.
    ASSERT_EQ(form.myGrid.RowCount(), 1);
    EXPECT_EQ(form.myGrid.CellText(0, form.myGrid.ColumnIndexByKey("Extension")), "Extension");

    search(form.optSearchByLastName, "*");
    const Grid& grid = form.myGrid;
    ASSERT_EQ(grid.ColumnCount(), 7);
    const char* captions[] = {"Alias", "Display Name", "Extension", "First Name", "Last Name"};
    for (long column = 1; column <= 5; ++column) EXPECT_EQ(grid.CellText(0, column), captions[column - 1]);
    EXPECT_TRUE(grid.ColumnHidden(0));
    EXPECT_TRUE(grid.ColumnHidden(6));
    EXPECT_EQ(grid.ColumnIndexByKey("DisplayName"), 2);
    EXPECT_EQ(grid.ColumnIndexByKey("ObjectID"), 6);
    // Nothing counts as chosen right after a search: OK and activation choose nobody.
    EXPECT_EQ(grid.CurrentRow(), 0);
    form.myGrid.activateRow();
    EXPECT_TRUE(t.person.messages.empty());
    form.cmdOK.click();
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"No subscriber selected"});
    EXPECT_TRUE(form.isLoaded());

    const long row = rowOf("Zoë O'Brien");
    EXPECT_EQ(grid.CellText(row, 3), "1003");
    form.myGrid.moveToRow(row);
    form.myGrid.activateRow();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(form.bCancelHit);
    EXPECT_EQ(form.strObjectID, standInId(103));
    EXPECT_EQ(form.strDisplayName, "Zoë O'Brien");

    // Showing it again starts afresh.
    form.load();
    EXPECT_EQ(form.strObjectID, "");
    EXPECT_EQ(form.txtSearchString.text, "*");
    EXPECT_TRUE(form.optSearchByLastName.chosen);
    EXPECT_EQ(form.myGrid.RowCount(), 1);
    EXPECT_EQ(form.myGrid.ColumnIndexByKey("LastName"), 5);

    // OK takes the row moved to, with the family's own id.
    search(form.optSearchByLastName, "*");
    form.myGrid.moveToRow(rowOf("Bob Baker"));
    form.cmdOK.click();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.strObjectID, standInId(102));
    EXPECT_EQ(form.strDisplayName, "Bob Baker");
}

// A subscriber without an extension, alias or first name is listed with those cells empty, and chosen as any.
TEST_F(Search, ASubscriberWithEmptyCellsIsListedAndChosen) {
    testing::runOnStandIn(std::string("UPDATE Subscriber SET DTMFAccessID = NULL, Alias = NULL, "
                                      "FirstName = NULL WHERE ") +
                              (quorum() ? "ObjectID" : "SubscriberObjectID") + " = ?",
                          {standInId(106)});
    EXPECT_EQ(search(form.optSearchByLastName, "Bakerson"), Names{"Eve Bakerson"});
    const long row = rowOf("Eve Bakerson");
    for (long column : {1, 3, 4}) EXPECT_EQ(form.myGrid.CellText(row, column), "") << column;
    EXPECT_EQ(form.myGrid.CellText(row, 5), "Bakerson");
    form.myGrid.moveToRow(row);
    form.cmdOK.click();
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_EQ(form.strObjectID, standInId(106));
}

TEST_F(Search, NothingFoundThenCancelAndTheCloseBox) {
    EXPECT_EQ(search(form.optSearchByLastName, "Nobody*"), Names{});
    EXPECT_EQ(form.myGrid.RowCount(), 1);
    form.cmdOK.click();
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"No subscriber selected"});
    EXPECT_EQ(form.strObjectID, "");

    search(form.optSearchByLastName, "*");
    form.myGrid.moveToRow(1);
    form.cmdCancel.click();
    EXPECT_TRUE(form.bCancelHit);
    EXPECT_FALSE(form.isLoaded());

    form.load();
    EXPECT_FALSE(form.bCancelHit);
    form.closeBox();
    EXPECT_TRUE(form.bCancelHit);
    EXPECT_FALSE(form.isLoaded());
}

// A search whose statement fails says so once, in the usual box, and keeps the dialog with its caption row:
// an empty grid alone would read as "nobody matches".
TEST_F(Search, AFailingSearchKeepsTheCaptionRowAndSaysSoOnce) {
    // The same dialog on a run whose database cannot be reached, its grid still holding an earlier result.
    SearchFixture unreachable(testing::kNoSuchDatabase);
    search(form.optSearchByLastName, "*");
    ASSERT_GT(form.myGrid.RowCount(), 1);
    EXPECT_TRUE(t.person.messages.empty()) << "a search that finds rows says nothing";
    unreachable.form.myGrid.SetRowCount(form.myGrid.RowCount());
    EXPECT_EQ(unreachable.search(unreachable.form.optSearchByLastName, "*"), Names{});
    EXPECT_EQ(unreachable.form.myGrid.RowCount(), 1);
    EXPECT_EQ(unreachable.form.myGrid.CellText(0, 2), "Display Name");
    ASSERT_EQ(unreachable.t.person.messages.size(), 1u)
        << ::testing::PrintToString(unreachable.t.person.messages);
    const std::string& box = unreachable.t.person.messages[0];
    EXPECT_EQ(box.rfind("Error ", 0), 0u) << box;
    EXPECT_NE(box.find(") in procedure cmdSearch_Click of Form frmSubscriberSearch"), std::string::npos)
        << box;
    EXPECT_TRUE(unreachable.form.isLoaded());
    EXPECT_FALSE(unreachable.t.person.waitPointer);
    EXPECT_TRUE(unreachable.form.myGrid.isPainting());
}

}  // namespace
}  // namespace pellucid
