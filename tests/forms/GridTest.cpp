/*
 * Drives Grid through its public calls, each test on a grid of its own. Row 0 holds the captions
 * and counts in RowCount, so the first added row is row 1 and a cleared grid still has one row.
 * Tests add a row, write cells by row and column number and read them back, and a refused call
 * shows itself as a Failure whose number is compared where it matters. Observer and text measure
 * are handed in by the test, which makes repaint counts and column widths predictable.
 */
#include "forms/Grid.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "support/FixedClock.h"

namespace pellucid {
namespace {

std::vector<GridColumn> messageColumns() {
    std::vector<GridColumn> columns;
    // Each key doubles as its caption, and the order fixes the numbers the tests use directly:
    // Sender is 0, Pending 4, ObjectID 5.
    for (const char* key : {"Sender", "Created", "StartDate", "EndDate", "Pending", "ObjectID"})
        columns.push_back(GridColumn{key, key});
    // Index 5 is ObjectID. Hidden or not, its cells are written and read like the others.
    columns[5].hidden = true;
    return columns;
}

// Counts the two notifications apart, so a test can tell a change of content from a move of the
// current row.
class CountingObserver : public GridObserver {
  public:
    void gridChanged() override { ++changes; }
    void currentRowChanged() override { ++moves; }
    int changes = 0;
    int moves = 0;
};

TEST(Grid, RowZeroIsTheCaptionRowAndDataRowsFollow) {
    Grid grid(messageColumns());
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.CellText(0, grid.ColumnIndexByKey("Created")), "Created");
    grid.AddRow("");
    grid.AddRow("");
    ASSERT_EQ(grid.RowCount(), 3);
    // Two rows were added, so RowCount() - 1 is 3 - 1 = 2: the text lands in row 2 and row 1 stays
    // empty.
    grid.SetCellText(grid.RowCount() - 1, grid.ColumnIndexByKey("ObjectID"), "ABC");
    EXPECT_EQ(grid.CellText(2, 5), "ABC");
    EXPECT_EQ(grid.CellText(1, 5), "");
    // A count of 1 drops the data rows and keeps the captions, after which reading row 1 throws
    // where it gave an empty text before.
    grid.SetRowCount(1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_THROW(grid.CellText(1, 0), Failure);
}

// Cell texts are kept in chunks: texts that end a chunk, texts longer than one, rewrites shorter and longer
// (which pack the texts again once most are unused) all read back as written.
TEST(Grid, EveryCellReadsBackWhatWasWrittenLast) {
    Grid grid({{"a", "a"}, {"b", "b"}});
    std::vector<std::array<std::string, 2>> expected;
    const std::string huge(200 * 1024, 'h');  // over three chunks
    for (int r = 0; r < 3000; ++r) {
        grid.AddRow("");
        const long row = grid.RowCount() - 1;
        // The first text has r % 300 leading x's and then the number, so lengths keep shifting: r
        // = 299 gives 302 characters, r = 300 only 3.
        std::array<std::string, 2> texts{
            std::string(static_cast<std::size_t>(r % 300), 'x') + std::to_string(r),
            r == 1500 ? huge : "ü" + std::to_string(r)};
        for (long c = 0; c < 2; ++c) grid.SetCellText(row, c, texts[static_cast<std::size_t>(c)]);
        // Row r + 1 of the grid belongs to entry r here, as the caption row has no entry; hence
        // the row - 1 below.
        expected.push_back(texts);
    }
    // Writes grid and expectation together. The grid is given the text first, because after the
    // move the string no longer holds it.
    auto rewrite = [&](long row, long column, std::string text) {
        grid.SetCellText(row, column, text);
        expected[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = std::move(text);
    };
    for (long row = 1; row < grid.RowCount(); row += 3) rewrite(row, 0, "short");
    for (long row = 2; row < grid.RowCount(); row += 2) rewrite(row, 1, std::string(120, 'L'));
    // Row 1501 is r = 1500, the one holding the huge text; being odd, it was passed over by the
    // loop before. Row 7 goes the other way, from "short" to 204800 characters.
    rewrite(1501, 1, "");
    rewrite(7, 0, huge);
    for (long row = 1; row < grid.RowCount(); ++row)
        for (long c = 0; c < 2; ++c)
            ASSERT_EQ(grid.CellText(row, c),
                      expected[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c)])
                << "row " << row << ", column " << c;
}

TEST(Grid, UnknownKeysAndCellsOutsideTheGridFail) {
    Grid grid(messageColumns());
    grid.AddRow("");
    // FAIL() leaves the test by returning, not by throwing, so the handler can't swallow it when
    // no Failure comes.
    try {
        grid.ColumnIndexByKey("Nope");
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 381);
    }
    // The smallest steps outside: columns end at 5, the last row is 1, and a row count of 0 would
    // take away the caption row.
    EXPECT_THROW(grid.SetCellText(1, 6, "x"), Failure);
    EXPECT_THROW(grid.SetCurrentRow(2), Failure);
    EXPECT_THROW(grid.SetRowCount(0), Failure);
}

TEST(Grid, CurrentRowIsKeptAcrossARefill) {
    Grid grid(messageColumns());
    for (int i = 0; i < 3; ++i) grid.AddRow("");
    grid.SetCurrentRow(2);
    grid.SetRowCount(1);
    EXPECT_EQ(grid.CurrentRow(), 2);  // stale: the selection test 0 < row < RowCount fails
    // Two added rows bring the count back to 3, so row 2 is a valid selection again without
    // another call to SetCurrentRow.
    grid.AddRow("");
    grid.AddRow("");
    EXPECT_EQ(grid.CurrentRow(), 2);
}

TEST(Grid, FitColumnWidthsTouchesOnlyTheRangeGiven) {
    Grid grid(messageColumns());
    // A flat 100 per byte stands in for a font, so expected widths can be worked out: the
    // 25-character sender gives 25 * 100 + 120 = 2620.
    grid.setTextMeasure([](const std::string& text) { return static_cast<int>(text.size()) * 100; });
    grid.AddRow("");
    grid.SetCellText(1, 0, "A rather long sender name");
    grid.SetCellText(1, 5, "0A1B2C3D-0000-0000-0000-00000000000000000");
    grid.FitColumnWidths(0, 4);
    EXPECT_EQ(grid.column(0).widthTwips, 25 * 100 + 120);
    EXPECT_EQ(grid.column(4).widthTwips, 7 * 100 + 120);  // the caption "Pending" is the widest
    // Column 5 lies outside the range 0 to 4 and keeps 960, though its 41 characters would come to
    // 4220.
    EXPECT_EQ(grid.column(5).widthTwips, 960);
}

TEST(Grid, WidthsFittedBeforeTheFontIsKnownAreFittedAgainWithIt) {
    Grid grid(messageColumns());
    grid.AddRow("");
    grid.SetCellText(1, 0, "A rather long sender name");
    grid.FitColumnWidths(0, 4);  // filled before its window exists
    const int rough = grid.column(0).widthTwips;
    // No second FitColumnWidths follows: setting the measure has to refit the columns fitted
    // before, and leave column 5, which wasn't among them, at 960.
    grid.setTextMeasure([](const std::string& text) { return static_cast<int>(text.size()) * 100; });
    EXPECT_NE(grid.column(0).widthTwips, rough);
    EXPECT_EQ(grid.column(0).widthTwips, 25 * 100 + 120);
    EXPECT_EQ(grid.column(5).widthTwips, 960);
}

TEST(Grid, CheckedCellsTakeZeroOneAndYesNo) {
    std::vector<GridColumn> columns{
        {"Alias", "Alias"}, {"Listened", "Listened", 960, CellAlignment::General, ColumnKind::Boolean}};
    Grid grid(columns);
    grid.AddRow("");
    struct Case {
        Value value;
        CheckState expected;
    };
    for (const Case& c :
         {Case{std::int64_t{0}, CheckState::Unchecked}, Case{std::int64_t{1}, CheckState::Checked},
          Case{true, CheckState::Checked}, Case{false, CheckState::Unchecked}}) {
        grid.SetCellChecked(1, 1, c.value);
        EXPECT_EQ(grid.CellChecked(1, 1), c.expected);
    }
    // A number other than 0 and 1, a null and a text are each refused with 380; the first one
    // accepted would end the test at FAIL().
    for (const Value& refused : {Value{std::int64_t{7}}, Value{Null{}}, Value{std::string("yes")}}) {
        try {
            grid.SetCellChecked(1, 1, refused);
            FAIL();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), 380);
        }
    }
}

TEST(Grid, PaintingHeldWhileRedrawIsZero) {
    Grid grid(messageColumns());
    CountingObserver observer;
    grid.setObserver(&observer);
    grid.SetRedraw(0);
    grid.SetRowCount(1);
    for (int i = 0; i < 50; ++i) grid.AddRow("");
    grid.SetCurrentRow(3);
    EXPECT_EQ(observer.changes, 0);
    EXPECT_EQ(observer.moves, 0);
    // A value other than 0 releases the redraw, and everything held comes out as a single change.
    // The held move to row 3 isn't reported later: after the move to row 4 the count is 1, not 2.
    grid.SetRedraw(2);
    EXPECT_EQ(observer.changes, 1);
    grid.SetCurrentRow(4);
    EXPECT_EQ(observer.moves, 1);
}

TEST(Grid, CellValuesAreShownAsText) {
    Grid grid(messageColumns());
    testing::FixedRegional regional;
    grid.AddRow("");
    // A time of midnight is left out of the text, while 13:05 in the next cell is shown with its
    // seconds.
    grid.SetCellValue(1, 1, DateTime{2024, 5, 1, 0, 0, 0}, regional);
    grid.SetCellValue(1, 2, DateTime{2024, 5, 1, 13, 5, 0}, regional);
    grid.SetCellValue(1, 4, std::int64_t{3}, regional);
    EXPECT_EQ(grid.CellText(1, 1), "1/5/2024");
    EXPECT_EQ(grid.CellText(1, 2), "1/5/2024 13:05:00");
    EXPECT_EQ(grid.CellText(1, 4), "3");
    // Null is refused with 94, and the cell must be left empty by the failed call.
    try {
        grid.SetCellValue(1, 3, Null{}, regional);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 94);
        EXPECT_EQ(grid.CellText(1, 3), "");
    }
}

}  // namespace
}  // namespace pellucid
