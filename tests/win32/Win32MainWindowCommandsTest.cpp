#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "win32/MainWindowFixture.h"

namespace pellucid {
namespace {

using testing::standInId;

// The main window's commands driven as a person drives them, on the stand-in of this run's family.
class Win32MainWindowCommands : public testing::Win32MainWindowTest {
  protected:
    void SetUp() override {
        testing::Win32MainWindowTest::SetUp();
        if (t) t->person.messages.clear();
    }

    // The list as it shows: each shown item's hidden identifier (no column of the list view).
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        const int items = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        const long idColumn = grid().ColumnIndexByKey("ObjectID");
        for (int item = 0; item < items; ++item)
            ids.push_back(toLowerAscii(grid().CellText(item + 1, idColumn)));
        return ids;
    }
};

TEST_F(Win32MainWindowCommands, DeletingTheItemChosenWithTheMouseKeepsTheSelectionOnItsRowNumber) {
    // 208 has no voice file: the stand-in's files stay as they are.
    std::vector<std::string> ids = shownIds();
    const auto found = std::find(ids.begin(), ids.end(), standInId(208));
    ASSERT_NE(found, ids.end());
    const int item = static_cast<int>(found - ids.begin());
    clickItem(item);
    ASSERT_EQ(form->gridMessages.CurrentRow(), item + 1);

    t->person.answers = {true};
    SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
    ui.settle();
    EXPECT_EQ(t->person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    ASSERT_FALSE(t->person.messages.empty());
    EXPECT_EQ(t->person.messages[0], "Message deleted");

    ids.erase(found);
    EXPECT_EQ(shownIds(), ids);
    EXPECT_EQ(form->gridMessages.CurrentRow(), item + 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), item);
}

TEST_F(Win32MainWindowCommands, DeleteRightAfterStartUpAsksForASelection) {
    const std::size_t items = shownIds().size();
    SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
    ui.settle();
    EXPECT_EQ(t->person.messages, std::vector<std::string>{"You must select a message to delete first."});
    EXPECT_TRUE(t->person.questions.empty());
    EXPECT_EQ(shownIds().size(), items);
}

}  // namespace
}  // namespace pellucid
