#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "messages/MessageCommands.h"
#include "qt/GridView.h"
#include "qt/MainWindowView.h"

namespace pellucid {
namespace {

using testing::standInId;

// The main window's commands driven as a person drives them: the mouse on the list and the buttons.
template <class Family>
class MainWindowCommands : public testing::MessageCommands<Family> {
  protected:
    void SetUp() override {
        testing::MessageCommands<Family>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        window.show();
        window.resize(900, 500);
        QApplication::processEvents();
    }
    GridView* grid() { return window.findChild<GridView*>("gridMessages"); }
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    // The list as it shows: each row's hidden identifier.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            ids.push_back(grid()->model()->index(row, 5).data().toString().toStdString());
        return ids;
    }

    MainWindowView window{this->form};
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(MainWindowCommands, Families);

TYPED_TEST(MainWindowCommands, DeletingTheRowChosenWithTheMouseKeepsTheSelectionOnItsRowNumber) {
    // 208 has no voice file: the stand-in's files stay as they are.
    const std::string id = standInId(208);
    const long row = this->rowOf(id);
    ASSERT_GT(row, 0);
    const std::vector<std::string> before = this->shownIds();
    GridView* grid = this->grid();
    const QRect cell = grid->visualRect(grid->model()->index(static_cast<int>(row - 1), 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(this->form.gridMessages.CurrentRow(), row);

    this->t.person.answers = {true};
    QTest::mouseClick(this->button("cmdDeleteMessage"), Qt::LeftButton);
    EXPECT_EQ(this->t.person.questions,
              std::vector<std::string>{"Are you sure you want to delete this message?"});
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));

    std::vector<std::string> expected = before;
    expected.erase(expected.begin() + (row - 1));
    EXPECT_EQ(this->shownIds(), expected);
    EXPECT_EQ(this->form.gridMessages.CurrentRow(), row);
    const QModelIndexList selected = grid->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), row - 1);
}

TYPED_TEST(MainWindowCommands, DeleteRightAfterStartUpAsksForASelection) {
    QTest::mouseClick(this->button("cmdDeleteMessage"), Qt::LeftButton);
    EXPECT_EQ(this->t.person.messages,
              std::vector<std::string>{"You must select a message to delete first."});
    EXPECT_TRUE(this->t.person.questions.empty());
    EXPECT_EQ(this->shownIds().size(), this->quorum() ? 14u : 12u);
}

}  // namespace
}  // namespace pellucid
