#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellucid {

class Program;

// The server's stream-files folder when it names one that exists; otherwise the person is told why and
// nothing is returned.
std::optional<std::filesystem::path> streamFilesFolderForNewMessage(Program& program);

// A WAV file copied into the stream-files folder for a new message. Unless the message was registered and
// the copy kept, it is removed again, so that a failed creation leaves nothing of ours behind.
class VoiceFileCopy {
  public:
    VoiceFileCopy() = default;
    ~VoiceFileCopy();
    VoiceFileCopy(const VoiceFileCopy&) = delete;
    VoiceFileCopy& operator=(const VoiceFileCopy&) = delete;

    // Copies `source` to `target`; `replace` lets it take the place of a file of that name. Throws Failure.
    void place(const std::filesystem::path& source, const std::filesystem::path& target, bool replace);
    // The message was registered: the file stays.
    void keep() { ours_.reset(); }

  private:
    std::optional<std::filesystem::path> ours_;  // a file that was not there before the copy
};

// The number of characters of a UTF-8 text, as names are measured.
std::size_t characterCount(const std::string& text);

}  // namespace pellucid
