#include "messages/DeleteMessage.h"

#include <optional>

#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "messages/MessageFile.h"
#include "messages/MessageList.h"
#include "messages/SelectedMessage.h"
#include "platform/Database.h"
#include "program/Family.h"
#include "program/Program.h"
#include "program/ServerPaths.h"

namespace pellucid {

namespace {

// The deletion's failure handler, which also remembers that a step failed.
struct DeletionSteps {
    explicit DeletionSteps(Person& person)
        : handler([this, &person](const Failure& failure) {
              failed = true;
              person.showMessage(
                  errorText(failure, ProcedureName::ofModule("DeleteBroadcastMessage", "Module1")));
          }) {}
    bool failed = false;
    FailureHandler handler;
};

void deleteOnQuorum(Program& program, const std::string& objectId, FailureHandler& handler) {
    Command remove(program.gConnectionString, kFamilyQrm.deleteProcedure);
    handler.step([&] { remove.SetParameter("@AuditAlias", ParameterType::VarChar, auditAlias(program)); });
    handler.step([&] { remove.SetParameter("@AuditComponent", ParameterType::VarChar, kAuditComponent); });
    handler.step([&] { remove.SetParameter("@ObjectID", ParameterType::Guid, objectId); });
    handler.step([&] { remove.Execute(); });
}

// The current row's stored file name as text; a null name is no name.
std::string storedNameOf(const Recordset& rows, const Program& program) {
    const Value& stored = rows.Field(kFamily4x.messageRowFile);
    return isNull(stored) ? std::string() : textOf(stored, program.os.regional);
}

void deleteOn4x(Program& program, const std::string& objectId, DeletionSteps& steps) {
    Person& person = program.os.person;
    FailureHandler& handler = steps.handler;
    const char* const messageRows = kFamily4x.messageRows;
    std::string folder;
    handler.step([&] { folder = strGetStreamFilesPath(program); });

    Recordset rows;
    struct CloseQuietly {
        Recordset& recordset;
        ~CloseQuietly() {
            FailureHandler::silent().step([&] { recordset.Close(); });
        }
    } cleanUp{rows};
    auto open = [&](const char* statement) {
        handler.step([&] {
            rows.Open(statement, program.gConnectionString, CursorType::Keyset, LockType::Pessimistic,
                      {objectId});
        });
    };

    // A voice file named out of the stream-files folder is not ours to delete: the message stays whole.
    // A server that cannot be asked here is reported by the deletion's own steps below. With no folder
    // there is no file to delete, and the rows go as for a missing file.
    if (!folder.empty()) {
        auto check = FailureHandler::silent();
        check.step([&] {
            rows.Open(messageRows, program.gConnectionString, CursorType::Keyset, LockType::ReadOnly,
                      {objectId});
        });
        bool refused = false;
        while (!refused && !check.test([&] { return rows.Eof(); })) {
            std::string name;
            check.step([&] { name = storedNameOf(rows, program); });
            refused = !messageFilePath(person, folder, name, Refused::NothingDeleted);
            if (!check.step([&] { rows.MoveNext(); })) break;
        }
        FailureHandler::silent().step([&] { rows.Close(); });
        if (refused) {
            steps.failed = true;
            return;
        }
    }
    // A file that cannot be removed is named; its rows go all the same, and the deletion goes on.
    std::string file;
    FailureHandler notRemoved([&](const Failure& failure) {
        person.showMessage("The voice file " + file + " could not be removed (" + failure.description() +
                           ").");
    });
    bool toldNoFolder = false;

    open(kFamily4x.deleteRecipients);
    open(messageRows);
    if (handler.test([&] { return rows.RecordCount() > 0; })) {
        handler.step([&] { rows.MoveFirst(); });
        // Each pass deletes a row or ends the walk, and so does a result whose end cannot be told.
        while (!handler.test([&] { return rows.Eof(); })) {
            std::string name;
            std::optional<std::filesystem::path> toRemove;
            handler.step([&] { name = storedNameOf(rows, program); });
            if (folder.empty()) {
                if (!name.empty() && !toldNoFolder)
                    person.showMessage(std::string(kNoStreamFilesFolder) + ", so no voice file was deleted.");
                toldNoFolder = toldNoFolder || !name.empty();
            } else {
                const auto path = messageFilePath(person, folder, name);
                if (!path) {
                    steps.failed = true;
                    break;
                }
                if (handler.test([&] { return messageFileExists(*path); })) toRemove = path;
            }
            // The row goes before its file: a row that stays never names a file that is gone.
            if (!handler.step([&] { rows.Delete(); })) break;
            if (toRemove) {
                file = utf8Of(*toRemove);
                handler.step([&] { WriteLog(program, "        Removing WAV file: " + file, false); });
                handler.step([&] { ReopenLogFile(program); });
                notRemoved.step([&] { deleteFileForced(*toRemove); });
            }
            handler.step([&] {
                if (rows.RecordCount() > 0) rows.MoveFirst();
            });
        }
    }
}

}  // namespace

void DeleteBroadcastMessage(Program& program, const std::string& objectId) {
    DeletionSteps steps(program.os.person);
    if (program.gServerVersion.bIsQRM)
        deleteOnQuorum(program, objectId, steps.handler);
    else
        deleteOn4x(program, objectId, steps);
    if (!steps.failed) program.os.person.showMessage("Message deleted");
}

void cmdDeleteMessage_Click(Program& program, Grid& grid) {
    Person& person = program.os.person;
    auto handler =
        FailureHandler::errorBox(person, ProcedureName::ofForm("cmdDeleteMessage_Click", "frmMain"));

    std::optional<std::string> selected;
    handler.step([&] { selected = selectedMessageObjectId(grid); });
    if (!selected) {
        person.showMessage("You must select a message to delete first.");
        return;
    }
    if (!person.askYesNo("Are you sure you want to delete this message?")) return;

    const std::string& objectId = *selected;
    handler.step([&] { WriteLog(program, "", false); });
    handler.step([&] { WriteLog(program, " Deleting broadcast message with objectID=" + objectId, true); });
    // The request is on disk before anything changes, whatever becomes of the program afterwards.
    handler.step([&] { ReopenLogFile(program); });

    if (objectId.empty())
        person.showMessage("Could not pull ObjectID for this message from the table.");
    else
        handler.step([&] { DeleteBroadcastMessage(program, objectId); });
    handler.step([&] { RefreshMessageList(program, grid); });
}

}  // namespace pellucid
