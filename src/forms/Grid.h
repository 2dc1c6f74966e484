#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/TextPool.h"
#include "platform/Value.h"

namespace pellucid {

class EventPacer;
class Recordset;
class RegionalSettings;

// How a column lays out its cells.
enum class CellAlignment { General, LeftCenter };
enum class ColumnKind { Text, Boolean };

// A column as a window's design lays it out.
struct GridColumn {
    std::string key;
    std::string caption;
    int widthTwips = 960;
    CellAlignment alignment = CellAlignment::General;
    ColumnKind kind = ColumnKind::Text;
    bool hidden = false;
};

// A cell's check box: none, or checked or not.
enum class CheckState : unsigned char { None, Unchecked, Checked };

// Told when the grid changes, so that a view can repaint; nothing is told while painting is held.
class GridObserver {
  public:
    virtual ~GridObserver() = default;
    // Rows, columns or cells changed: show the grid afresh.
    virtual void gridChanged() = 0;
    // Only the current row moved.
    virtual void currentRowChanged() = 0;
    // Painting was held (true) or resumed (false): while it is held the view does not paint the list, which
    // may be half rebuilt, even when the window around it repaints.
    virtual void paintingHeld(bool) {}
};

// A table with a fixed caption row (row 0) and data rows from 1 on; columns are found by key. The program's
// lists fill it through these operations alone; a view shows it.
class Grid {
  public:
    explicit Grid(std::vector<GridColumn> design);

    // Back to a design's columns with no data rows; the view and its measure stay.
    void resetDesign(std::vector<GridColumn> design);

    long RowCount() const { return static_cast<long>(dataRows_) + 1; }
    void SetRowCount(long count);

    long CurrentRow() const { return currentRow_; }
    void SetCurrentRow(long row);

    // 0 holds painting while a list is refilled; any other value resumes it.
    void SetRedraw(int redraw);
    bool isPainting() const { return redraw_ != 0; }

    // Appends a row at the bottom; the new row is RowCount() - 1. The text goes into its first cell.
    void AddRow(const std::string& text);

    std::string CellText(long row, long column) const;
    void SetCellText(long row, long column, const std::string& text);
    // Writes a query field into a cell as its text.
    void SetCellValue(long row, long column, const Value& value, const RegionalSettings& regional);
    // The check box of a cell in a yes/no column: 0 or false unchecked, 1 or true checked; anything else is
    // refused with Failure 380 "Invalid property value".
    void SetCellChecked(long row, long column, const Value& value);
    CheckState CellChecked(long row, long column) const;

    long ColumnCount() const { return static_cast<long>(columns_.size()); }
    // The column with that key; Failure 381 when there is none.
    long ColumnIndexByKey(const std::string& key) const;
    const std::string& ColumnKey(long column) const;
    void SetColumnKey(long column, const std::string& key);
    bool ColumnHidden(long column) const;
    void SetColumnHidden(long column, bool hidden);
    const GridColumn& column(long column) const;

    // Sizes the columns first to last to their contents, caption included. A pacer lets window events run
    // while a long list is measured.
    void FitColumnWidths(long first, long last, EventPacer* pacer = nullptr);
    // How wide a text is drawn, in twips; the view sets the real font's measure.
    void setTextMeasure(std::function<int(const std::string&)> measure);

    // Shows a query result: one row per record, one column per field from column 1 on, captions the field
    // names; column 0 stays empty. A pacer lets window events run while a long result is taken in.
    void SetBoundRecordset(const Recordset& recordset, const RegionalSettings& regional,
                           EventPacer* pacer = nullptr);

    void setObserver(GridObserver* observer) { observer_ = observer; }

  private:
    std::size_t cellIndex(long row, long column) const;
    std::string_view textAt(std::size_t index) const { return text_.at(cells_[index]); }
    void setText(std::size_t index, std::string_view text);
    std::uint32_t keep(std::string_view text);
    void compactText();
    void clearRows();
    std::size_t width() const { return columns_.size(); }
    void checkColumn(long column) const;
    void changed();

    std::vector<GridColumn> columns_;
    // The data rows (row 0 is the captions in columns_), row after row, each cell's text in one pool: a list
    // of 100,000 rows holds little more than its text.
    TextPool text_;
    std::size_t unusedText_ = 0;  // bytes of the pool that no cell uses any more
    // Each data cell's text: its place in the pool; and a cell's check box, by the same index, none until one
    // is set. In small blocks rather than one array, so that a list that grows a row at a time never copies
    // them whole to grow.
    std::deque<std::uint32_t> cells_;
    std::deque<CheckState> checks_;
    std::size_t dataRows_ = 0;
    long currentRow_ = 0;
    int redraw_ = 2;
    bool pendingChange_ = false;
    std::function<int(const std::string&)> measure_;
    bool measured_ = false;
    std::optional<std::pair<long, long>> roughFit_;
    GridObserver* observer_ = nullptr;
};

}  // namespace pellucid
