#include "views/SubscriberSearchForm.h"

#include <gtest/gtest.h>

#include <set>

#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

using testing::standInId;
using Names = std::multiset<std::string>;

template <class Family, bool Quorum>
class SearchOn : public Family {
  protected:
    void SetUp() override {
        Family::SetUp();
        if (this->IsSkipped()) return;
        testing::startOnFamily(t.program, Quorum);
        form.load();
        form.shown();
    }

    // Searches as the person does: chooses the option, types the text, clicks Search.
    Names search(const char* option, const std::string& text) {
        form.setValue(option, 1);
        form.editText("txtSearchString", text);
        form.click("cmdSearch");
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
using Search4x = SearchOn<testing::On4x, false>;
using SearchQrm = SearchOn<testing::OnQrm, true>;

struct SearchCase {
    const char* option;
    std::string text;
    Names found;
};

const Names kReceivers = {"Alice Archer", "Bob Baker", "Zoë O'Brien", "Carol Carter", "Eve Bakerson"};

TEST_F(Search4x, OptionsPatternsAndTheTypeFilter) {
    const SearchCase cases[] = {
        {"optSearchByLastName", "*", kReceivers},  // type 2 left out; Carol's two rows show once
        {"optSearchByLastName", "Baker*", {"Bob Baker", "Eve Bakerson"}},
        {"optSearchByLastName", "*son", {"Eve Bakerson"}},
        {"optSearchByLastName", "B*r", {"Bob Baker"}},
        {"optSearchByLastName", "*ak*", {"Bob Baker", "Eve Bakerson"}},
        {"optSearchByLastName", "baker", {"Bob Baker"}},  // the database's collation: no case
        {"optSearchByLastName", "O'B*", {"Zoë O'Brien"}},
        {"optSearchByLastName", "O'Brien", {"Zoë O'Brien"}},
        {"optSearchByLastName", "%ak%", {"Bob Baker", "Eve Bakerson"}},
        {"optSearchByLastName", "Bake_", {"Bob Baker"}},
        {"optSearchByLastName", "x' OR '1'='1", {}},
        {"optSearchByLastName", "Dunn", {}},
        {"optSearchByLastName", "Carter", {"Carol Carter"}},
        {"optSearchByFirstName", "Bob", {"Bob Baker"}},
        {"optSearchByFirstName", "Baker", {}},
        {"optSearchByAlias", "*son", {"Eve Bakerson"}},
        {"optSearchByExtension", "1006", {"Eve Bakerson"}},
        {"optSearchByExtension", "100_", kReceivers},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(search(c.option, c.text), c.found) << c.option << " " << c.text;
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_FALSE(t.person.waitPointer);
}

TEST_F(SearchQrm, NoTypeFilterOnTheNewerFamily) {
    Names everyone = kReceivers;
    everyone.insert("Dan Dunn");
    EXPECT_EQ(search("optSearchByLastName", "*"), everyone);
    EXPECT_EQ(search("optSearchByLastName", "Dunn"), Names{"Dan Dunn"});
    EXPECT_EQ(search("optSearchByLastName", "O'B*"), Names{"Zoë O'Brien"});
    EXPECT_EQ(search("optSearchByAlias", "c*"), Names{"Carol Carter"});
}

TEST_F(SearchQrm, TheChosenRowGivesTheNewerFamilysId) {
    search("optSearchByLastName", "*");
    form.moveGridRow("myGrid", rowOf("Bob Baker"));
    form.click("cmdOK");
    EXPECT_EQ(form.strObjectID, standInId(102));
    EXPECT_EQ(form.strDisplayName, "Bob Baker");
}

TEST_F(Search4x, TheResultGridAndChoosingARow) {
    EXPECT_EQ(form.screenPosition, (TwipsPoint{200, 200}));
    EXPECT_FALSE(form.hasCloseBox);
    // Before a search: the designed captions only.
    ASSERT_EQ(form.myGrid.RowCount(), 1);
    EXPECT_EQ(form.myGrid.CellText(0, form.myGrid.ColumnIndexByKey("Extension")), "Extension");

    search("optSearchByLastName", "*");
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
    form.activateRow("myGrid");
    EXPECT_TRUE(t.person.messages.empty());
    form.click("cmdOK");
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"No subscriber selected"});
    EXPECT_TRUE(form.isLoaded());

    const long row = rowOf("Zoë O'Brien");
    EXPECT_EQ(grid.CellText(row, 3), "1003");
    form.moveGridRow("myGrid", row);
    form.activateRow("myGrid");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(form.bCancelHit);
    EXPECT_EQ(form.strObjectID, standInId(103));
    EXPECT_EQ(form.strDisplayName, "Zoë O'Brien");

    // Showing it again starts afresh.
    form.load();
    EXPECT_EQ(form.strObjectID, "");
    EXPECT_EQ(form.control("txtSearchString").text, "*");
    EXPECT_EQ(form.control("optSearchByLastName").value, 1);
    EXPECT_EQ(form.myGrid.RowCount(), 1);
    EXPECT_EQ(form.myGrid.ColumnIndexByKey("LastName"), 5);
}

TEST_F(Search4x, NothingFoundThenCancelAndTheCloseBox) {
    EXPECT_EQ(search("optSearchByLastName", "Nobody*"), Names{});
    EXPECT_EQ(form.myGrid.RowCount(), 1);
    form.click("cmdOK");
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"No subscriber selected"});
    EXPECT_EQ(form.strObjectID, "");

    search("optSearchByLastName", "*");
    form.moveGridRow("myGrid", 1);
    form.click("cmdCancel");
    EXPECT_TRUE(form.bCancelHit);
    EXPECT_FALSE(form.isLoaded());

    form.load();
    EXPECT_FALSE(form.bCancelHit);
    form.closeBox();
    EXPECT_TRUE(form.bCancelHit);
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(Search4x, AFailingSearchLeavesTheCaptionRowWithoutAWord) {
    search("optSearchByLastName", "*");
    t.program.gConnectionString = "Driver={SQL Server};server=;database=NoSuchDb";
    EXPECT_EQ(search("optSearchByLastName", "*"), Names{});
    EXPECT_EQ(form.myGrid.RowCount(), 1);
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_FALSE(t.person.waitPointer);
    EXPECT_TRUE(form.myGrid.isPainting());
}

}  // namespace
}  // namespace pellucid
