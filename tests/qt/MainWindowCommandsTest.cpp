#include <gtest/gtest.h>

#include <QTest>

#include "qt/MainWindowFixture.h"

namespace pellucid {
namespace {

using testing::standInId;

// The main window's commands driven as a person drives them: the mouse on the list and the buttons.
class MainWindowCommands : public testing::QtMainWindowTest {
  protected:
    // The list as it shows: each shown row's hidden identifier.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        const Grid& grid = form.gridMessages;
        for (int row = 0; row < gridView()->model()->rowCount(); ++row)
            ids.push_back(grid.CellText(row + 1, grid.ColumnIndexByKey("ObjectID")));
        return ids;
    }
};

TEST_F(MainWindowCommands, DeletingTheRowChosenWithTheMouseKeepsTheSelectionOnItsRowNumber) {
    // 208 has no voice file: the stand-in's files stay as they are.
    const std::string id = standInId(208);
    const long row = rowOf(id);
    ASSERT_GT(row, 0);
    const std::vector<std::string> before = shownIds();
    GridView* grid = gridView();
    const QRect cell = grid->visualRect(grid->model()->index(static_cast<int>(row - 1), 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(form.gridMessages.CurrentRow(), row);

    t.person.answers = {true};
    QTest::mouseClick(button("cmdDeleteMessage"), Qt::LeftButton);
    EXPECT_EQ(t.person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    EXPECT_EQ(t.person.messages, andRefill({"Message deleted"}));

    std::vector<std::string> expected = before;
    expected.erase(expected.begin() + (row - 1));
    EXPECT_EQ(shownIds(), expected);
    EXPECT_EQ(form.gridMessages.CurrentRow(), row);
    const QModelIndexList selected = grid->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), row - 1);
}

TEST_F(MainWindowCommands, DeleteRightAfterStartUpAsksForASelection) {
    QTest::mouseClick(button("cmdDeleteMessage"), Qt::LeftButton);
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"You must select a message to delete first."});
    EXPECT_TRUE(t.person.questions.empty());
    EXPECT_EQ(shownIds().size(), quorum() ? 14u : 12u);
}

TEST_F(MainWindowCommands, AnAccessKeyDoesNotActBehindAModalWindowOpenedBeforeItsClick) {
    // Alt+D clicks Delete a moment later (Qt shows the button pressed first); a modal window that opens in
    // that moment takes the input from there on.
    ASSERT_GT(rowOf(standInId(208)), 0);
    form.gridMessages.SetCurrentRow(rowOf(standInId(208)));
    const std::size_t messages = t.person.messages.size();
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(button("cmdDeleteMessage")->isDown());
    {
        QWidget modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        // The button comes up as its click is made.
        QTRY_VERIFY(!button("cmdDeleteMessage")->isDown());
    }
    EXPECT_TRUE(t.person.questions.empty());
    EXPECT_EQ(t.person.messages.size(), messages);

    // Without a modal window the same key deletes as before.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    t.person.answers = {false};
    QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(!button("cmdDeleteMessage")->isDown());
    EXPECT_EQ(t.person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
}

}  // namespace
}  // namespace pellucid
