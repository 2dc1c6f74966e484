/*
 * Adds a broadcast message in steps whose order matters: the server allocates a voice file name,
 * the WAV file is copied under it, and the message is registered with it. A step that fails ends
 * the function before the next begins, so success is announced only after registration. The same
 * copy object serves both the copying and the registering.
 */
#include <optional>

#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "create/NewMessage.h"
#include "create/VoiceFile.h"
#include "platform/Database.h"
#include "program/Family.h"
#include "program/Program.h"

namespace pellucid {

namespace {
// Empty text counts as blank too, since the search finds nothing in it.
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }
}  // namespace

void AddBroadcastMessage_QRM(Program& p, const NewMessage& message) {
    Person& who = p.platform.person;
    auto handler =
        FailureHandler::errorBox(who, ProcedureName::ofForm("AddBroadcastMessage_QRM", "frmSendNew"));

    // The blanks stay when the server returns null, so the test below catches a null and an empty
    // name alike.
    std::string fileName(40, ' ');
    if (!handler.step([&] {
            Command allocate(p.gConnectionString, kFamilyQrm.allocateProcedure);
            allocate.SetParameter("@AuditAlias", ParameterType::VarChar, auditAlias(p));
            allocate.SetParameter("@AuditComponent", ParameterType::VarChar, kAuditComponent);
            allocate.SetParameter("@ReserveTime", ParameterType::Integer, std::int64_t{2});
            allocate.Execute();
            const Value& allocated = allocate.Parameter("@FileName");
            if (!isNull(allocated)) fileName = textOf(allocated, p.platform.regional);
        }))
        return;
    if (isBlank(fileName)) {
        who.showMessage("The server allocated no voice file, so the message was not added.");
        return;
    }

    const auto folder = streamFilesFolderForNewMessage(p);
    if (!folder) return;
    // The name comes from the database: it may only lead to a file inside the folder.
    const auto target = fileInsideFolder(*folder, fileName);
    if (!target) {
        who.showMessage("The server allocated the voice file name " + fileName +
                        ", which leads out of the stream-files folder, so the message was not added.");
        return;
    }

    VoiceFileCopy copy;
    // The 4x function looks for a free name first and passes false here; this name is the server's
    // choice and is used as it is.
    if (!handler.step([&] { copy.place(pathFromUtf8(message.wavPath), *target, true); })) return;
    const bool registered = registerNewMessage(
        p, handler, copy,
        [&](Command& create) {
            create.SetParameter("@AuditAlias", ParameterType::VarChar, auditAlias(p));
            create.SetParameter("@AuditComponent", ParameterType::VarChar, kAuditComponent);
            // The procedure gets the name as the server allocated it, not the full path held in
            // target.
            create.SetParameter("@StreamFile", ParameterType::VarChar, fileName);
            create.SetParameter("@SubscriberObjectID", ParameterType::Guid, message.ownerId);
            // Dates left out take the procedure's own defaults.
            if (message.start) create.SetParameter("@StartDate", ParameterType::Date, *message.start);
            if (message.end) create.SetParameter("@EndDate", ParameterType::Date, *message.end);
        },
        fileName);
    if (!registered) return;
    who.showInformation(kMessageAdded);
}

}  // namespace pellucid
