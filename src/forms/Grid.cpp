#include "forms/Grid.h"

#include <algorithm>

#include "core/Failure.h"
#include "platform/Database.h"

namespace pellucid {

namespace {
using failure_number::kInvalidPropertyValue;
using failure_number::kSubscriptOutOfRange;
constexpr int kCellPaddingTwips = 120;

int roughMeasure(const std::string& text) {
    // About 7 pixels a character (UTF-8 continuation bytes do not count), 15 twips a pixel.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return static_cast<int>(chars) * 7 * 15;
}
}  // namespace

Grid::Grid(std::vector<GridColumn> design) : columns_(std::move(design)), measure_(roughMeasure) {}

void Grid::resetDesign(std::vector<GridColumn> design) {
    columns_ = std::move(design);
    rows_.clear();
    currentRow_ = 0;
    redraw_ = 2;
    pendingChange_ = false;
    roughFit_.reset();
    changed();
}

void Grid::SetRowCount(long count) {
    if (count < 1) throw Failure(kSubscriptOutOfRange, "Invalid Rows value");
    rows_.resize(static_cast<std::size_t>(count - 1), Row(columns_.size()));
    changed();
}

void Grid::SetCurrentRow(long row) {
    if (row < 0 || row >= RowCount()) throw Failure(kSubscriptOutOfRange, "Invalid Row value");
    if (row == currentRow_) return;
    currentRow_ = row;
    if (observer_ && isPainting()) observer_->currentRowChanged();
}

void Grid::SetRedraw(int redraw) {
    redraw_ = redraw;
    if (isPainting() && pendingChange_) {
        pendingChange_ = false;
        if (observer_) observer_->gridChanged();
    }
}

void Grid::AddRow(const std::string& text) {
    rows_.emplace_back(columns_.size());
    if (!columns_.empty()) rows_.back()[0].text = text;
    changed();
}

void Grid::checkColumn(long column) const {
    if (column < 0 || column >= ColumnCount()) throw Failure(kSubscriptOutOfRange, "Invalid Column value");
}

Grid::Cell& Grid::cell(long row, long column) {
    checkColumn(column);
    if (row < 1 || row >= RowCount()) throw Failure(kSubscriptOutOfRange, "Invalid Row value");
    return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
}

const Grid::Cell& Grid::cell(long row, long column) const {
    return const_cast<Grid*>(this)->cell(row, column);
}

std::string Grid::CellText(long row, long column) const {
    if (row == 0) return this->column(column).caption;
    return cell(row, column).text;
}

void Grid::SetCellText(long row, long column, const std::string& text) {
    if (row == 0) {
        checkColumn(column);
        columns_[static_cast<std::size_t>(column)].caption = text;
    } else {
        cell(row, column).text = text;
    }
    changed();
}

void Grid::SetCellValue(long row, long column, const Value& value, const RegionalSettings& regional) {
    SetCellText(row, column, textOf(value, regional));
}

void Grid::SetCellChecked(long row, long column, const Value& value) {
    Cell& target = cell(row, column);
    if (const bool* flag = std::get_if<bool>(&value)) {
        target.checked = *flag ? CheckState::Checked : CheckState::Unchecked;
    } else if (const std::int64_t* number = std::get_if<std::int64_t>(&value);
               number && *number >= -1 && *number <= 1) {
        target.checked = *number == 0 ? CheckState::Unchecked : CheckState::Checked;
    } else {
        throw Failure(kInvalidPropertyValue, "Invalid property value");
    }
    changed();
}

CheckState Grid::CellChecked(long row, long column) const { return cell(row, column).checked; }

long Grid::ColumnIndexByKey(const std::string& key) const {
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

void Grid::FitColumnWidths(long first, long last) {
    checkColumn(first);
    checkColumn(last);
    if (!measured_) roughFit_ = {first, last};
    for (long c = first; c <= last; ++c) {
        auto& col = columns_[static_cast<std::size_t>(c)];
        int widest = measure_(col.caption);
        for (const Row& row : rows_)
            widest = std::max(widest, measure_(row[static_cast<std::size_t>(c)].text));
        col.widthTwips = widest + kCellPaddingTwips;
    }
    changed();
}

void Grid::setTextMeasure(std::function<int(const std::string&)> measure) {
    measure_ = std::move(measure);
    measured_ = true;
    // Widths fitted before the real font was known (a list filled before its window existed) are fitted
    // again.
    if (roughFit_) {
        const auto [first, last] = *roughFit_;
        roughFit_.reset();
        if (last < ColumnCount()) FitColumnWidths(first, last);
    }
}

void Grid::SetBoundRecordset(const Recordset& recordset, const RegionalSettings& regional) {
    const std::size_t fields = recordset.FieldCount();
    const auto records = static_cast<std::size_t>(recordset.RecordCount());
    std::vector<GridColumn> columns(fields + 1);
    for (std::size_t f = 0; f < fields; ++f) columns[f + 1].caption = recordset.FieldName(f);
    std::vector<Row> rows(records, Row(fields + 1));
    for (std::size_t r = 0; r < records; ++r)
        for (std::size_t f = 0; f < fields; ++f) {
            const Value& value = recordset.ValueAt(r, f);
            if (!isNull(value)) rows[r][f + 1].text = textOf(value, regional);
        }
    columns_ = std::move(columns);
    rows_ = std::move(rows);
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
