#include "messages/MessageFile.h"

#include <system_error>

#include "core/Failure.h"
#include "core/Files.h"
#include "core/Person.h"

namespace pellucid {

std::optional<std::filesystem::path> messageFilePath(Person& person, const std::string& streamFilesFolder,
                                                     const std::string& storedName, Refused refused) {
    // No name is no file: the folder itself, which the file test does not take for one.
    if (storedName.empty()) return pathFromUtf8(streamFilesFolder);
    // The folder ends in a separator, so the path reads as folder and name written one after the other.
    auto path = fileInsideFolder(pathFromUtf8(streamFilesFolder), storedName);
    if (!path) person.showMessage(refusedFileNameText(storedName, refused));
    return path;
}

std::string refusedFileNameText(const std::string& storedName, Refused refused) {
    return "The message file name \"" + storedName +
           "\" leads out of the stream files folder; the file was not used" +
           (refused == Refused::NothingDeleted ? " and nothing was deleted." : ".");
}

bool messageFileExists(const std::filesystem::path& path) {
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code && code != std::errc::no_such_file_or_directory && code != std::errc::not_a_directory)
        throw Failure(code.value(), code.message());
    return std::filesystem::is_regular_file(status);
}

}  // namespace pellucid
