/*
 * Holds a table whose captions live in the columns and whose data cells lie row after row in one
 * flat sequence, each cell storing the place of its text in a shared pool. Check boxes use the
 * same index but take no storage until one is set. cells_ has to stay at dataRows_ times width(),
 * so operations that alter rows or columns update them together. Edits end in changed(), which
 * tells the observer at once or, while painting is held, leaves a single notice for SetRedraw to
 * deliver.
 */
#include "forms/Grid.h"

#include <algorithm>
#include <limits>

#include "core/Failure.h"
#include "platform/Database.h"
#include "platform/EventPacer.h"

namespace pellucid {

namespace {
using failure_number::kInvalidPropertyValue;
using failure_number::kOutOfMemory;
using failure_number::kSubscriptOutOfRange;
constexpr int kCellPaddingTwips = 120;

// Stands in until setTextMeasure supplies the real font. "Café" is 5 bytes but 4 characters, so it
// measures 4 * 7 * 15 = 420 twips.
int roughMeasure(const std::string& text) {
    // About 7 pixels a character (UTF-8 continuation bytes do not count), 15 twips a pixel.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return static_cast<int>(chars) * 7 * 15;
}
}  // namespace

Grid::Grid(std::vector<GridColumn> design) : columns_(std::move(design)), measure_(roughMeasure) {}

void Grid::resetDesign(std::vector<GridColumn> design) {
    columns_ = std::move(design);
    clearRows();
    currentRow_ = 0;
    // A hold left over from the earlier use ends here, and the observer must hear of it because
    // redraw_ is set directly rather than through SetRedraw.
    if (!isPainting() && observer_) observer_->paintingHeld(false);
    redraw_ = 2;
    pendingChange_ = false;
    // The remembered range refers to the old columns.
    roughFit_.reset();
    changed();
}

// The count includes the caption row, so 1 means no data rows. With 4 columns, going from 6 rows
// to 3 keeps 2 * 4 = 8 cells, and the text of cells 8 to 19 is counted as unused.
void Grid::SetRowCount(long count) {
    if (count < 1) throw Failure(kSubscriptOutOfRange, "Invalid Rows value");
    if (count == 1) {
        clearRows();
    } else {
        const auto rows = static_cast<std::size_t>(count - 1);
        // Must run before the resize, while the dropped cells can still be read; packing itself
        // waits for a later setText.
        for (std::size_t i = rows * width(); i < cells_.size(); ++i) unusedText_ += textAt(i).size();
        cells_.resize(rows * width(), TextPool::kEmpty);
        if (!checks_.empty()) checks_.resize(rows * width(), CheckState::None);
        dataRows_ = rows;
    }
    changed();
}

void Grid::SetCurrentRow(long row) {
    // Row 0 is accepted and means that no data row is current.
    if (row < 0 || row >= RowCount()) throw Failure(kSubscriptOutOfRange, "Invalid Row value");
    if (row == currentRow_) return;
    currentRow_ = row;
    if (observer_ && isPainting()) observer_->currentRowChanged();
}

void Grid::SetRedraw(int redraw) {
    const bool wasPainting = isPainting();
    redraw_ = redraw;
    // The observer learns that painting has resumed before it gets the one notice for everything
    // changed meanwhile.
    if (observer_ && wasPainting != isPainting()) observer_->paintingHeld(!isPainting());
    if (isPainting() && pendingChange_) {
        pendingChange_ = false;
        if (observer_) observer_->gridChanged();
    }
}

void Grid::AddRow(const std::string& text) {
    cells_.resize(cells_.size() + width(), TextPool::kEmpty);
    if (!checks_.empty()) checks_.resize(cells_.size(), CheckState::None);
    ++dataRows_;
    // The index of the new row's first cell: with 3 columns and 2 earlier rows, 9 - 3 = 6. Without
    // columns there is no cell to write.
    if (width() > 0) setText(cells_.size() - width(), text);
    changed();
}

void Grid::checkColumn(long column) const {
    if (column < 0 || column >= ColumnCount()) throw Failure(kSubscriptOutOfRange, "Invalid Column value");
}

// Only data rows have an index; with 4 columns, row 2, column 1 is (2 - 1) * 4 + 1 = 5. Callers
// deal with the caption row first or let it be refused.
std::size_t Grid::cellIndex(long row, long column) const {
    checkColumn(column);
    if (row < 1 || row >= RowCount()) throw Failure(kSubscriptOutOfRange, "Invalid Row value");
    return static_cast<std::size_t>(row - 1) * width() + static_cast<std::size_t>(column);
}

// Empties checks_ as well, which returns the grid to having no check boxes. The columns and the
// current row are left to the caller.
void Grid::clearRows() {
    text_.clear();
    unusedText_ = 0;
    cells_.clear();
    cells_.shrink_to_fit();
    checks_.clear();
    checks_.shrink_to_fit();
    dataRows_ = 0;
}

std::uint32_t Grid::keep(std::string_view text) {
    std::uint32_t place = TextPool::kEmpty;
    if (!text_.add(text, place)) throw Failure(kOutOfMemory, "Out of memory");
    return place;
}

// A text no longer than the cell's present one takes its place; a longer one goes to the end of the pool,
// which is packed again once more than half of it is unused.
void Grid::setText(std::size_t index, std::string_view text) {
    std::uint32_t& target = cells_[index];
    // Read before replace(), which may change what the cell refers to.
    const std::size_t old = textAt(index).size();
    if (text_.replace(target, text)) {
        // Shortening 10 bytes to 4 leaves 6 unused. The subtraction cannot wrap, since only a text
        // that is no longer gets replaced in place.
        unusedText_ += old - text.size();
        return;
    }
    // If the pool refuses the text, keep() throws before the assignment and the cell retains its
    // old text. The new place must be stored before compactText(), which copies only what cells
    // refer to.
    target = keep(text);
    unusedText_ += old;
    // The fixed floor spares small lists from repeated packing: a 6,000-byte pool waits for more
    // than 4,096 unused bytes, a 20,000-byte one for more than 10,000.
    if (unusedText_ > 4096 && unusedText_ > text_.bytes() / 2) compactText();
}

// Copies each cell's text into a fresh pool and rewrites its place, so string views and places
// obtained earlier must not be used afterwards.
void Grid::compactText() {
    TextPool packed;
    for (std::uint32_t& place : cells_)
        if (!packed.add(text_.at(place), place)) throw Failure(kOutOfMemory, "Out of memory");
    text_ = std::move(packed);
    unusedText_ = 0;
}

std::string Grid::CellText(long row, long column) const {
    if (row == 0) return this->column(column).caption;
    return std::string(textAt(cellIndex(row, column)));
}

void Grid::SetCellText(long row, long column, const std::string& text) {
    if (row == 0) {
        checkColumn(column);
        columns_[static_cast<std::size_t>(column)].caption = text;
    } else {
        setText(cellIndex(row, column), text);
    }
    changed();
}

void Grid::SetCellValue(long row, long column, const Value& value, const RegionalSettings& regional) {
    SetCellText(row, column, textOf(value, regional));
}

void Grid::SetCellChecked(long row, long column, const Value& value) {
    // Found first, so a bad row or column throws before any check box storage is made.
    const std::size_t index = cellIndex(row, column);
    if (checks_.empty()) checks_.resize(cells_.size(), CheckState::None);
    CheckState& target = checks_[index];
    if (const bool* flag = std::get_if<bool>(&value)) {
        target = *flag ? CheckState::Checked : CheckState::Unchecked;
    } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value);
               number && *number >= -1 && *number <= 1) {
        target = *number == 0 ? CheckState::Unchecked : CheckState::Checked;
    } else {
        throw Failure(kInvalidPropertyValue, "Invalid property value");
    }
    changed();
}

CheckState Grid::CellChecked(long row, long column) const {
    const std::size_t index = cellIndex(row, column);
    return checks_.empty() ? CheckState::None : checks_[index];
}

long Grid::ColumnIndexByKey(const std::string& key) const {
    // With duplicate keys the leftmost column wins.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].key == key) return static_cast<long>(i);
    throw Failure(kSubscriptOutOfRange, "Invalid key: " + key);
}

const GridColumn& Grid::column(long column) const {
    checkColumn(column);
    return columns_[static_cast<std::size_t>(column)];
}

const std::string& Grid::ColumnKey(long column) const { return this->column(column).key; }

void Grid::SetColumnKey(long column, const std::string& key) {
    checkColumn(column);
    columns_[static_cast<std::size_t>(column)].key = key;
}

bool Grid::ColumnHidden(long column) const { return this->column(column).hidden; }

void Grid::SetColumnHidden(long column, bool hidden) {
    checkColumn(column);
    columns_[static_cast<std::size_t>(column)].hidden = hidden;
    changed();
}

void Grid::FitColumnWidths(long first, long last, EventPacer* pacer) {
    checkColumn(first);
    checkColumn(last);
    // Remembers only the latest range fitted with the rough measure, for setTextMeasure to repeat.
    if (!measured_) roughFit_ = {first, last};
    for (long c = first; c <= last; ++c) {
        auto& col = columns_[static_cast<std::size_t>(c)];
        int widest = measure_(col.caption);
        std::string text;
        // Steps down one column: with 4 columns, column 2 is at 2, 6, 10 and so on.
        for (std::size_t index = static_cast<std::size_t>(c); index < cells_.size(); index += width()) {
            text.assign(textAt(index));
            widest = std::max(widest, measure_(text));
            if (pacer) pacer->tick();
        }
        col.widthTwips = widest + kCellPaddingTwips;
    }
    changed();
}

void Grid::setTextMeasure(std::function<int(const std::string&)> measure) {
    measure_ = std::move(measure);
    // Set before the refit below, or FitColumnWidths would record the range as rough again.
    measured_ = true;
    // Widths fitted before the real font was known (a list filled before its window existed) are fitted
    // again.
    if (roughFit_) {
        const auto [first, last] = *roughFit_;
        roughFit_.reset();
        // SetBoundRecordset may have replaced the columns with fewer since the range was noted,
        // and FitColumnWidths would throw on it.
        if (last < ColumnCount()) FitColumnWidths(first, last);
    }
}

void Grid::SetBoundRecordset(const Recordset& recordset, const RegionalSettings& regional,
                             EventPacer* pacer) {
    const std::size_t fields = recordset.FieldCount();
    const auto records = static_cast<std::size_t>(recordset.RecordCount());
    std::vector<GridColumn> columns(fields + 1);
    for (std::size_t f = 0; f < fields; ++f) columns[f + 1].caption = recordset.FieldName(f);
    clearRows();
    columns_ = std::move(columns);
    // All rows exist as empty cells before filling starts, so events run by the pacer find a grid
    // whose size and columns agree.
    cells_.resize(records * width(), TextPool::kEmpty);
    dataRows_ = records;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t f = 0; f < fields; ++f) {
            // The extra 1 skips the empty column 0: with 3 fields, record 1, field 2 goes to 1 * 4
            // + 2 + 1 = 7. The cells are new, so no old text has to be counted as unused.
            cells_[r * width() + f + 1] = keep(recordset.TextAt(r, f, regional));
        }
        if (pacer) pacer->tick();
    }
    currentRow_ = records > 0 ? 1 : 0;
    changed();
}

void Grid::changed() {
    if (!isPainting()) {
        pendingChange_ = true;
        return;
    }
    if (observer_) observer_->gridChanged();
}

}  // namespace pellucid
