#pragma once

#include <vector>

#include "forms/Grid.h"

namespace pellucid {

class Program;

// The main window's list of broadcast messages, as its design lays it out.
std::vector<GridColumn> messageListColumns();

// Empties the message list and fills it again from the server, one row per message.
void RefreshMessageList(Program& program, Grid& gridMessages);

}  // namespace pellucid
