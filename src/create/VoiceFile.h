#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace pellucid {

class Command;
class FailureHandler;
class Person;
class Program;

// The server's stream-files folder when it names one that exists; otherwise the person is told why and
// nothing is returned.
std::optional<std::filesystem::path> streamFilesFolderForNewMessage(Program& program);

// A WAV file copied into the stream-files folder for a new message. Unless the message was registered, or
// may have been, the copy is removed again with the sub-folders it needed, so that a failed creation leaves
// nothing of ours behind.
class VoiceFileCopy {
  public:
    VoiceFileCopy() = default;
    ~VoiceFileCopy();
    VoiceFileCopy(const VoiceFileCopy&) = delete;
    VoiceFileCopy& operator=(const VoiceFileCopy&) = delete;

    // Copies `source` to `target`, making the sub-folders below the stream-files folder that lead to it;
    // `replace` lets it take the place of a file of that name. Throws Failure.
    void place(const std::filesystem::path& source, const std::filesystem::path& target, bool replace);
    // The message was registered: the file stays.
    void keep() { kept_ = true; }
    // The registration failed once the server had been asked to store the message. The copy goes only when
    // `noMessageForIt` answers that the server surely holds no message for the file; when it cannot tell
    // (it fails) or one is there, the copy stays and the person is told which file was kept.
    void keepUnlessSurelyUnused(Person& person, const std::function<bool()>& noMessageForIt);

  private:
    std::optional<std::filesystem::path> ours_;       // a file that was not there before the copy
    std::vector<std::filesystem::path> madeFolders_;  // the sub-folders made for it, the deepest last
    bool kept_ = false;
};

// Registers a new message whose voice file `copy` put in place under `storedName`: calls the family's
// csp_BroadcastMessageCreate with the parameters that `fill` sets, reporting a failure through `handler`.
// When the call failed after the server was asked, the copy stays unless the family's look-up by the stored
// name surely finds no message for it. True when the message was registered; the copy is then kept.
bool registerNewMessage(Program& program, FailureHandler& handler, VoiceFileCopy& copy,
                        const std::function<void(Command&)>& fill, const std::string& storedName);

// The number of characters of a UTF-8 text, as names are measured.
std::size_t characterCount(const std::string& text);

}  // namespace pellucid
