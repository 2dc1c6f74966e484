/*
 * Turns the message selected in the list into a path on disk and hands it to the desktop. The
 * object ID from the grid leads by one query, or by two on the newer family, to the stored file
 * name; the folder is looked up separately, and the two are joined and tested before the file is
 * opened. One recordset serves both queries, so the first result has to be closed before the
 * second is opened. A step that finds nothing ends the command with a message that says which one
 * it was.
 */
#include "messages/Listen.h"

#include <optional>

#include "core/Desktop.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "messages/MessageFile.h"
#include "messages/SelectedMessage.h"
#include "platform/Database.h"
#include "program/Family.h"
#include "program/Program.h"
#include "program/ServerPaths.h"

namespace pellucid {

void cmdListen_Click(Program& program, const Grid& grid) {
    Person& person = program.platform.person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofForm("cmdListen_Click", "frmMain"));
    auto text = [&](const Value& value) { return textOf(value, program.platform.regional); };

    // No value means that no data row is current; an empty text means that the row is there but
    // its ID cell is blank. The two get different messages.
    const auto selected =
        handler.value(std::optional<std::string>(), [&] { return selectedMessageObjectId(grid); });
    if (!selected) {
        person.showMessage("You must select a message to listen to first.");
        return;
    }
    const std::string id = *selected;
    if (id.empty()) {
        person.showMessage("Could not find ObjectID value in grid for selected message.");
        return;
    }

    Recordset stream;
    // Covers the early returns. Close throws on a recordset that is already closed, so it runs as
    // a step of a silent handler.
    struct CloseQuietly {
        Recordset& recordset;
        ~CloseQuietly() {
            FailureHandler::silent().step([&] { recordset.Close(); });
        }
    } cleanUp{stream};
    auto open = [&](const char* statement, const std::string& value) {
        handler.step([&] {
            stream.Open(statement, program.gConnectionString, CursorType::Keyset, LockType::ReadOnly,
                        {value});
        });
    };
    const std::string notFound = "Could not find message in BroadcastMessage table for ObjectID='" + id + "'";

    const Family& family = familyOf(program.gServerVersion.bIsQRM);
    std::string storedName;
    if (program.gServerVersion.bIsQRM) {
        open(family.voiceFileOfMessage, id);
        // No row and several rows are treated alike: only a single match names the file.
        if (handler.test([&] { return stream.RecordCount() != 1; })) {
            person.showMessage(notFound);
            return;
        }
        const std::string streamFileId =
            handler.value(std::string(), [&] { return text(stream.Field(family.voiceFileColumn)); });
        if (streamFileId.empty()) {
            person.showMessage("Could not find stream file reference for selected message");
            return;
        }
        // Open throws 3705 on a recordset that is still open.
        handler.step([&] { stream.Close(); });
        open(family.streamFileById, streamFileId);
        if (handler.test([&] { return stream.RecordCount() != 1; })) {
            person.showMessage("Could not find the stream file reference by ObjectID='" + streamFileId + "'");
            return;
        }
        storedName = handler.value(std::string(), [&] { return text(stream.Field(family.streamFileName)); });
    } else {
        open(family.voiceFileOfMessage, id);
        if (handler.test([&] { return stream.RecordCount() != 1; })) {
            person.showMessage(notFound);
            return;
        }
        storedName = handler.value(std::string(), [&] { return text(stream.Field(family.voiceFileColumn)); });
    }
    handler.step([&] { stream.Close(); });

    const std::string folder = handler.value(std::string(), [&] { return strGetStreamFilesPath(program); });
    // With no folder there is no file: a bare name would be looked for in the program's working folder.
    if (folder.empty()) {
        person.showMessage(std::string(kNoStreamFilesFolder) + ", so the message cannot be played.");
        return;
    }
    const auto path = messageFilePath(person, folder, storedName);
    // messageFilePath has already told the person why the name was refused.
    if (!path) return;
    if (handler.test([&] { return messageFileExists(*path); }))
        program.platform.desktop.openFile(*path);  // whether a player was found is the desktop's to say
    else
        person.showMessage("Could not find message file path=" + utf8Of(*path));
}

}  // namespace pellucid
