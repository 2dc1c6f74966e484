#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.h"

namespace pellucid {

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
enum class CheckState { None, Unchecked, Checked };

// Told when the grid changes, so that a view can repaint; nothing is told while painting is held.
class GridObserver {
  public:
    virtual ~GridObserver() = default;
    // Rows, columns or cells changed: show the grid afresh.
    virtual void gridChanged() = 0;
    // Only the current row moved.
    virtual void currentRowChanged() = 0;
};

// A table with a fixed caption row (row 0) and data rows from 1 on; columns are found by key. The program's
// lists fill it through these operations alone; a view shows it.
class Grid {
  public:
    explicit Grid(std::vector<GridColumn> design);

    // Back to a design's columns with no data rows; the view and its measure stay.
    void resetDesign(std::vector<GridColumn> design);

    long RowCount() const { return static_cast<long>(rows_.size()) + 1; }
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

    // Sizes the columns first to last to their contents, caption included.
    void FitColumnWidths(long first, long last);
    // How wide a text is drawn, in twips; the view sets the real font's measure.
    void setTextMeasure(std::function<int(const std::string&)> measure);

    // Shows a query result: one row per record, one column per field from column 1 on, captions the field
    // names; column 0 stays empty.
    void SetBoundRecordset(const Recordset& recordset, const RegionalSettings& regional);

    void setObserver(GridObserver* observer) { observer_ = observer; }

  private:
    struct Cell {
        std::string text;
        CheckState checked = CheckState::None;
    };
    using Row = std::vector<Cell>;

    Cell& cell(long row, long column);
    const Cell& cell(long row, long column) const;
    void checkColumn(long column) const;
    void changed();

    std::vector<GridColumn> columns_;
    std::vector<Row> rows_;  // data rows; row 0 is the captions in columns_
    long currentRow_ = 0;
    int redraw_ = 2;
    bool pendingChange_ = false;
    std::function<int(const std::string&)> measure_;
    bool measured_ = false;
    std::optional<std::pair<long, long>> roughFit_;
    GridObserver* observer_ = nullptr;
};

}  // namespace pellucid
