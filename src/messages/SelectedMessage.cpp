/*
 * Reads the current row's ID cell; row 0 and rows past the end give nothing.
 */
#include "messages/SelectedMessage.h"

#include "forms/Grid.h"

namespace pellucid {

std::optional<std::string> selectedMessageObjectId(const Grid& grid) {
    const long row = grid.CurrentRow();
    if (!(row > 0 && row < grid.RowCount())) return std::nullopt;
    return grid.CellText(row, grid.ColumnIndexByKey("ObjectID"));
}

}  // namespace pellucid
