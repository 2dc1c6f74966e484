#pragma once

namespace pellucid {

class Grid;
class Program;

// "&Listen to Message": hands the selected message's voice file to the desktop, which plays it with the
// user's own player; does not wait for it. Logs nothing and changes nothing.
void cmdListen_Click(Program& program, const Grid& gridMessages);

}  // namespace pellucid
