#pragma once

#include <optional>
#include <string>

namespace pellucid {

class Grid;

// The message the person selected in the main list: the hidden "ObjectID" cell of the current row, when a
// data row is current (0 < CurrentRow < RowCount). Nothing when no row is selected; the text may be empty.
std::optional<std::string> selectedMessageObjectId(const Grid& gridMessages);

}  // namespace pellucid
