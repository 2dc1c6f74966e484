#pragma once

#include <string>

namespace pellucid {

class Grid;
class Program;

// "&Delete Message": asks, logs the request and puts the log on disk, deletes the selected message and
// refills the list; the current row stays where it was.
void cmdDeleteMessage_Click(Program& program, Grid& gridMessages);

// Deletes one message from the server: the newer family's server does it itself; on the older family the
// program removes the recipient rows, the message rows and their voice files. Says "Message deleted" when
// every step went well; a failed step has said so itself.
void DeleteBroadcastMessage(Program& program, const std::string& objectId);

}  // namespace pellucid
