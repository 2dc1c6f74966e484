#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellucid {

class Person;

// What became of a message whose file name was refused, as the person is told.
enum class Refused {
    FileNotUsed,     // the file was not used
    NothingDeleted,  // the file was not used, and the message was left whole
};

// A message's voice file: the stream-files folder (ending in a separator) followed by the name the server
// stored, which may lead through sub-folders. A name that leads out of the folder (absolute, "..", another
// drive, a UNC path, a link to elsewhere) is refused: the person is told, and nothing comes back. An empty
// name gives the folder, which is no file. The folder must not be empty: with none there is no file.
std::optional<std::filesystem::path> messageFilePath(Person& person, const std::string& streamFilesFolder,
                                                     const std::string& storedName,
                                                     Refused refused = Refused::FileNotUsed);

// What the person is told about such a name.
std::string refusedFileNameText(const std::string& storedName, Refused refused = Refused::FileNotUsed);

// The start of what the person is told when the server names no stream-files folder.
inline constexpr const char* kNoStreamFilesFolder = "The server's stream-files folder could not be found";

// True when a file (not a folder) is at the path. Throws Failure when the test itself cannot be made.
bool messageFileExists(const std::filesystem::path& path);

}  // namespace pellucid
