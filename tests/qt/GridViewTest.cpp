/*
 * Checks both directions of the link between a Grid and the GridView built over it: cells,
 * captions and row counts of the grid appear through the view's Qt model, and a click or key in
 * the view changes the grid's current row. Grid rows that can be shown count from 1 while model
 * rows count from 0, so the tests add or subtract one wherever they cross over. Rows added after
 * SetRedraw(0) reach the model only with SetRedraw(2). The last test binds a query result instead
 * and needs the database at kConnectionString.
 */
#include "qt/GridView.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QHeaderView>

#include "platform/Database.h"
#include "program/Program.h"
#include "support/FixedClock.h"

namespace pellucid {
namespace {

std::vector<GridColumn> columns() {
    std::vector<GridColumn> c{{"Alias", "Alias"}, {"Listened", "Listened"}, {"ObjectID", "ObjectID"}};
    c[1].kind = ColumnKind::Boolean;
    // The hidden column stands last, so the two shown ones have the same number in the grid and in
    // the model.
    c[2].hidden = true;
    return c;
}

TEST(GridView, ShowsCaptionsCellsAndCheckBoxes) {
    Grid grid(columns());
    GridView view(grid);
    grid.SetRedraw(0);
    for (int i = 0; i < 3; ++i) {
        grid.AddRow("");
        // RowCount() also counts row 0, which the model does not show, so RowCount() - 1 is the
        // row just added: 1 for user0, 3 for user2.
        grid.SetCellText(grid.RowCount() - 1, 0, "user" + std::to_string(i));
        // i % 2 gives 0, 1, 0, so only user1, model row 1, is checked below.
        grid.SetCellChecked(grid.RowCount() - 1, 1, std::int64_t{i % 2});
    }
    EXPECT_EQ(view.model()->rowCount(), 0);  // painting held
    grid.SetRedraw(2);
    QAbstractItemModel* model = view.model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Alias");
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), "user2");
    EXPECT_EQ(model->data(model->index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(0, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model->data(model->index(0, 1)).isValid());  // the value is never shown as text
    EXPECT_EQ(model->columnCount(), 2);                       // the hidden column is no column of the view
    // At 15 twips to the pixel, 960 / 15 = 64.
    EXPECT_EQ(view.columnWidth(0), 64);                       // 960 twips
}

TEST(GridView, SelectionMovesTheCurrentRowBothWays) {
    Grid grid(columns());
    GridView view(grid);
    for (int i = 0; i < 5; ++i) grid.AddRow("");
    view.resize(300, 200);
    view.show();
    // Qt moving its current index by itself does not choose a row; the person's click does.
    view.selectionModel()->setCurrentIndex(view.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.CurrentRow(), 0);
    // The grid still has no current row, so the view may not highlight the index Qt moved to.
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(view.model()->index(3, 0)).center());
    // Model row 3 is grid row 4.
    EXPECT_EQ(grid.CurrentRow(), 4);
    grid.SetCurrentRow(0);
    // Row 0 stands for no current row, which takes the highlight away.
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    grid.SetCurrentRow(2);
    EXPECT_EQ(view.selectionModel()->currentIndex().row(), 1);
}

// The rows highlighted on the screen: none, or only the grid's current row.
std::vector<int> highlightedRows(const GridView& view) {
    std::vector<int> rows;
    // The added one turns model rows into grid rows, so callers can compare the result with
    // CurrentRow() directly.
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows.push_back(index.row() + 1);
    return rows;
}

TEST(GridView, KeysMoveTheCurrentRowAndItsHighlightTogether) {
    // As in the subscriber search: the first column is hidden (no column of the view), and a row is clicked
    // in a shown one.
    std::vector<GridColumn> c{{"Id", "Id"}, {"Alias", "Alias"}, {"Name", "Name"}};
    c[0].hidden = true;
    Grid grid(c);
    // Forty rows are more than a view 200 pixels high can show, which leaves Page Down room to
    // move twice.
    for (int i = 0; i < 40; ++i) grid.AddRow("");
    GridView view(grid);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Home and End go along the row in a table, Right and Left from cell to cell: the row stays.
    const struct {
        Qt::Key key;
        bool moves;
    } keys[] = {{Qt::Key_PageDown, true}, {Qt::Key_PageDown, true}, {Qt::Key_PageUp, true},
                {Qt::Key_Down, true},     {Qt::Key_Up, true},       {Qt::Key_End, false},
                {Qt::Key_Home, false},    {Qt::Key_Right, false},   {Qt::Key_Left, false}};
    for (const int column : {0, 1}) {
        // Both columns start from no current row, so the assertion after the click cannot pass on
        // a row left by the pass before.
        grid.SetCurrentRow(0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.visualRect(view.model()->index(1, column)).center());
        ASSERT_EQ(grid.CurrentRow(), 2);
        for (const auto& k : keys) {
            SCOPED_TRACE("column " + std::to_string(column) + ", key " +
                         QKeySequence(k.key).toString().toStdString());
            const long before = grid.CurrentRow();
            QTest::keyClick(&view, k.key);
            const long row = grid.CurrentRow();
            EXPECT_TRUE(row > 0 && row < grid.RowCount());
            if (k.moves) EXPECT_NE(row, before);
            EXPECT_EQ(view.currentIndex().row() + 1, row);
            EXPECT_EQ(highlightedRows(view), std::vector<int>{static_cast<int>(row)});
        }
    }
}

TEST(GridView, RowActivationIsReported) {
    Grid grid(columns());
    GridView view(grid);
    grid.AddRow("");
    int activations = 0;
    QObject::connect(&view, &GridView::rowActivated, [&] { ++activations; });
    // The signal is emitted directly because the platform's style decides whether a single or a
    // double click activates an item.
    emit view.activated(view.model()->index(0, 0));
    EXPECT_EQ(activations, 1);
}

TEST(GridView, AHundredThousandRowsAreShownVirtually) {
    std::vector<GridColumn> wide{{"n", "n"}, {"t", "t"}};
    Grid grid(wide);
    GridView view(grid);
    view.resize(400, 300);
    grid.SetRedraw(0);
    for (int i = 0; i < 100000; ++i) {
        grid.AddRow("");
        grid.SetCellText(grid.RowCount() - 1, 0, std::to_string(i));
    }
    grid.SetRedraw(2);
    view.show();
    EXPECT_EQ(view.model()->rowCount(), 100000);
    view.scrollToBottom();
    EXPECT_EQ(view.model()->data(view.model()->index(99999, 0)).toString(), "99999");
}

TEST(GridView, ABoundResultOfAHundredThousandRowsIsShown) {
    Recordset result;
    result.Open("SELECT g AS n, md5(g::text) AS t, NULL AS nothing FROM generate_series(1, 100000) g",
                kConnectionString, CursorType::ForwardOnly, LockType::ReadOnly);
    // The binding replaces this column, so its caption must not survive in the header checked
    // below.
    Grid grid(std::vector<GridColumn>{{"Old", "Old"}});
    GridView view(grid);
    view.resize(500, 300);
    view.show();
    testing::FixedRegional regional;
    grid.SetRedraw(0);
    grid.SetBoundRecordset(result, regional);
    grid.SetRedraw(2);
    QAbstractItemModel* model = view.model();
    ASSERT_EQ(model->rowCount(), 100000);
    ASSERT_EQ(model->columnCount(), 4);  // column 0 stays empty, one column per field after it
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "n");
    // The series starts at 1, so model row 99999 holds 100000.
    EXPECT_EQ(model->data(model->index(99999, 1)).toString(), "100000");
    EXPECT_EQ(model->data(model->index(0, 3)).toString(), "");  // null shows as nothing
    // Binding makes the first row current, whereas rows added with AddRow leave the current row at
    // 0.
    EXPECT_EQ(grid.CurrentRow(), 1);
    view.scrollToBottom();
}

}  // namespace
}  // namespace pellucid
