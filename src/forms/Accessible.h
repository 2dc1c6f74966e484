#pragma once

#include <string>

#include "forms/Controls.h"
#include "forms/Grid.h"

namespace pellucid {

// What a screen reader is told of a window, the same on every front end: each view hands it to its toolkit.

// A caption as a name: without its access-key marks ("&&" stays one "&") and without a closing colon.
std::string nameFromCaption(const std::string& caption);

// The control's name: its own accessible name where the form gives one, else the caption of its label, else
// its own caption; empty for a control that has none of them.
std::string accessibleNameOf(const Control& control);

// What a cell's check box says: "Yes" when checked, "No" when not, nothing without a box.
std::string checkStateName(CheckState state);

}  // namespace pellucid
