#include <cstdint>
#include <optional>
#include <system_error>

#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "create/NewMessage.h"
#include "create/VoiceFile.h"
#include "platform/Database.h"
#include "program/Program.h"

namespace pellucid {

namespace {
constexpr std::size_t kLongestStoredName = 40;
constexpr const char* kStoredNameTooLong = "The total file name length needs to be less than 25 characters";

// The name under which the older family knows a message: its voice file, message id and stream path.
std::string storedName(std::int64_t seconds, const std::string& fileName) {
    return "BM_" + std::to_string(seconds) + "_" + fileName;
}
}  // namespace

void AddBroadcastMessage_4x(Program& p, const NewMessage& message) {
    Person& who = p.platform.person;
    auto handler =
        FailureHandler::errorBox(who, ProcedureName::ofForm("AddBroadcastMessage_4x", "frmSendNew"));

    // Seconds since 1970 on the local clock, counted in 64 bits so that 2038 is an ordinary year.
    std::int64_t seconds = 0;
    std::string fileName;
    if (!handler.step([&] {
            seconds = p.platform.clock.now().secondsSince1970();
            fileName = utf8Of(pathFromUtf8(message.wavPath).filename());
        }))
        return;
    if (characterCount(storedName(seconds, fileName)) > kLongestStoredName) {
        who.showMessage(kStoredNameTooLong);
        return;
    }

    const auto folder = streamFilesFolderForNewMessage(p);
    if (!folder) return;
    // A name already taken in the folder moves on to the next free second: no voice file is ever replaced.
    std::string name = storedName(seconds, fileName);
    std::optional<std::filesystem::path> target = fileInsideFolder(*folder, name);
    std::error_code ignored;
    while (target && std::filesystem::exists(*target, ignored)) {
        name = storedName(++seconds, fileName);
        target = fileInsideFolder(*folder, name);
    }
    if (!target) {
        who.showMessage("The file name " + fileName +
                        " cannot be used in the stream-files folder, so the message was not added.");
        return;
    }
    if (characterCount(name) > kLongestStoredName) {
        who.showMessage(kStoredNameTooLong);
        return;
    }

    VoiceFileCopy copy;
    if (!handler.step([&] { copy.place(pathFromUtf8(message.wavPath), *target, false); })) return;
    const bool registered = registerNewMessage(
        p, handler, copy,
        [&](Command& create) {
            create.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));
            create.SetParameter("@MessageID", ParameterType::VarChar, name);
            create.SetParameter("@StreamPath", ParameterType::VarChar, name);
            create.SetParameter("@Owner", ParameterType::Guid, message.ownerId);
            // Dates left out take the procedure's own defaults.
            if (message.start) create.SetParameter("@StartTime", ParameterType::Date, *message.start);
            if (message.end) create.SetParameter("@EndTime", ParameterType::Date, *message.end);
        },
        name);
    if (!registered) return;
    who.showInformation(kMessageAdded);
}

}  // namespace pellucid
