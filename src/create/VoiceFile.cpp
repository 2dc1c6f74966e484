#include "create/VoiceFile.h"

#include <system_error>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "core/Text.h"
#include "program/Program.h"
#include "program/ServerPaths.h"

namespace pellucid {

std::optional<std::filesystem::path> streamFilesFolderForNewMessage(Program& program) {
    const std::string folder = strGetStreamFilesPath(program);
    if (folder.empty()) {
        program.os.person.showMessage(
            "The server's stream-files folder could not be found, so the message was not added.");
        return std::nullopt;
    }
    const std::filesystem::path path = pathFromUtf8(folder);
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored)) {
        program.os.person.showMessage("The stream-files folder " + folder +
                                      " does not exist, so the message was not added.");
        return std::nullopt;
    }
    return path;
}

VoiceFileCopy::~VoiceFileCopy() {
    if (ours_) FailureHandler::silent().step([&] { deleteFileForced(*ours_); });
}

void VoiceFileCopy::place(const std::filesystem::path& source, const std::filesystem::path& target,
                          bool replace) {
    std::error_code code;
    // Whatever appears under a name that was free is ours, a partly written copy included.
    if (!std::filesystem::exists(target, code)) ours_ = target;
    const auto options =
        replace ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
    code.clear();
    std::filesystem::copy_file(source, target, options, code);
    if (code) {
        std::error_code ignored;
        // A file that took the name meanwhile is not ours; nor is one that the copy never began.
        if (code == std::errc::file_exists || !std::filesystem::exists(target, ignored)) ours_.reset();
        throw Failure(code.value(), code.message());
    }
}

std::size_t characterCount(const std::string& text) { return decodeUtf8(text).size(); }

}  // namespace pellucid
