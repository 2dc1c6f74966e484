#include "create/VoiceFile.h"

#include <system_error>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "core/Text.h"
#include "platform/Database.h"
#include "program/Family.h"
#include "program/Program.h"
#include "program/ServerPaths.h"

namespace pellucid {

std::optional<std::filesystem::path> streamFilesFolderForNewMessage(Program& program) {
    const std::string folder = strGetStreamFilesPath(program);
    if (folder.empty()) {
        program.platform.person.showMessage(
            "The server's stream-files folder could not be found, so the message was not added.");
        return std::nullopt;
    }
    const std::filesystem::path path = pathFromUtf8(folder);
    std::error_code ignored;
    if (!std::filesystem::is_directory(path, ignored)) {
        program.platform.person.showMessage("The stream-files folder " + folder +
                                            " does not exist, so the message was not added.");
        return std::nullopt;
    }
    return path;
}

VoiceFileCopy::~VoiceFileCopy() {
    if (kept_) return;
    if (ours_) FailureHandler::silent().step([&] { deleteFileForced(*ours_); });
    // Only folders left empty go: remove refuses any other.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) {
        std::error_code ignored;
        std::filesystem::remove(*folder, ignored);
    }
}

void VoiceFileCopy::place(const std::filesystem::path& source, const std::filesystem::path& target,
                          bool replace) {
    std::error_code code;
    // Whatever appears under a name that was free is ours, a partly written copy included.
    if (!std::filesystem::exists(target, code)) ours_ = target;

    // The name was checked to stay inside the stream-files folder: the folders on its way are made there.
    std::vector<std::filesystem::path> missing;
    for (auto folder = target.parent_path(); !folder.empty() && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (std::filesystem::exists(folder, code)) break;
        missing.insert(missing.begin(), folder);
    }
    for (const auto& folder : missing) {
        code.clear();
        if (!std::filesystem::create_directory(folder, code) && code)
            throw Failure(code.value(), code.message());
        madeFolders_.push_back(folder);
    }

    try {
        if (replace) {
            // The system's own copy where the library's refuses to replace a file.
            copyFileReplacing(source, target);
            return;
        }
        code.clear();
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, code);
        // A file that took the name meanwhile is not ours.
        if (code == std::errc::file_exists) ours_.reset();
        if (code) throw Failure(code.value(), code.message());
    } catch (const Failure&) {
        std::error_code ignored;
        // Nor is one that the copy never began.
        if (!std::filesystem::exists(target, ignored)) ours_.reset();
        throw;
    }
}

void VoiceFileCopy::keepUnlessSurelyUnused(Person& person, const std::function<bool()>& noMessageForIt) {
    if (!ours_) return;
    bool unused = false;
    FailureHandler::silent().step([&] { unused = noMessageForIt(); });
    if (unused) return;
    const std::filesystem::path kept = *ours_;
    keep();
    person.showMessage("The message may have been added on the server; its voice file " + utf8Of(kept) +
                       " was kept.");
}

bool registerNewMessage(Program& program, FailureHandler& handler, VoiceFileCopy& copy,
                        const std::function<void(Command&)>& fill, const std::string& storedName) {
    const Family& family = familyOf(program.gServerVersion.bIsQRM);
    bool asked = false;
    const bool registered = handler.step([&] {
        Command create(program.gConnectionString, family.createProcedure);
        fill(create);
        asked = true;
        create.Execute();
    });
    if (registered) {
        copy.keep();
        return true;
    }
    // A server that was asked may have stored the message before the call failed (a link dropped while its
    // results drained, an error raised after the insert): its file then stays.
    if (asked)
        copy.keepUnlessSurelyUnused(program.platform.person, [&] {
            Recordset found;
            found.Open(family.messageByVoiceFile, program.gConnectionString, CursorType::Keyset,
                       LockType::ReadOnly, {storedName});
            return found.RecordCount() == 0;
        });
    return false;
}

std::size_t characterCount(const std::string& text) { return decodeUtf8(text).size(); }

}  // namespace pellucid
