#pragma once

#include <optional>
#include <string>

#include "core/DateTime.h"

namespace pellucid {

class Program;

// A broadcast message as the new-message dialog asks for it, taken once its checks have passed.
struct NewMessage {
    std::string wavPath;            // the WAV file to copy into the stream-files folder
    std::string ownerId;            // the owning subscriber's object id
    std::optional<DateTime> start;  // none: the server's default (at once)
    std::optional<DateTime> end;    // none: the server's default (never)
};

// Stores the message on the older family: names the voice file itself, copies it and registers it.
void AddBroadcastMessage_4x(Program& program, const NewMessage& message);
// Stores the message on the newer family: the server allocates the voice file's name.
void AddBroadcastMessage_QRM(Program& program, const NewMessage& message);

inline constexpr const char* kMessageAdded = "Message added";

}  // namespace pellucid
