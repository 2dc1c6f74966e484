#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellucid {

class Person;

// A message's voice file: the stream-files folder (ending in a separator, or empty) followed by the name
// the server stored. A name that leads out of the folder (absolute, "..", another drive, a UNC path) is
// refused: the person is told, and nothing comes back. An empty name gives the folder, which is no file.
std::optional<std::filesystem::path> messageFilePath(Person& person, const std::string& streamFilesFolder,
                                                     const std::string& storedName);

// What the person is told about such a name.
std::string refusedFileNameText(const std::string& storedName);

// True when a file (not a folder) is at the path. Throws Failure when the test itself cannot be made.
bool messageFileExists(const std::filesystem::path& path);

}  // namespace pellucid
