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

// What an older-family deletion has removed so far, for the word it ends with when a step fails.
struct Removed {
    bool recipients = false;
    long rows = 0;
    long rowsFound = 0;
    long files = 0;
};

// What the person is told after the failure box of a deletion that stopped at a failed step.
std::string stoppedDeletionText(const Removed& removed) {
    if (removed.rows == 0)
        return removed.recipients ? "The message was not deleted; only its recipient list was deleted."
                                  : "The message was not deleted.";
    const auto count = [](long n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "The message was only partly deleted: " +
           std::string(removed.recipients ? "its recipient list, " : "") + std::to_string(removed.rows) +
           " of its " + count(removed.rowsFound, "message row", "message rows") + " and " +
           count(removed.files, "voice file", "voice files") + " were deleted.";
}

void deleteOnQuorum(Program& program, const std::string& objectId, FailureHandler& handler) {
    // Each step needs the one before it: the first that fails ends the deletion.
    Command remove(program.gConnectionString, kFamilyQrm.deleteProcedure);
    handler.step([&] { remove.SetParameter("@AuditAlias", ParameterType::VarChar, auditAlias(program)); }) &&
        handler.step(
            [&] { remove.SetParameter("@AuditComponent", ParameterType::VarChar, kAuditComponent); }) &&
        handler.step([&] { remove.SetParameter("@ObjectID", ParameterType::Guid, objectId); }) &&
        handler.step([&] { remove.Execute(); });
}

// Closes a recordset when its procedure ends, a failure to close ignored.
struct CloseQuietly {
    Recordset& recordset;
    ~CloseQuietly() {
        FailureHandler::silent().step([&] { recordset.Close(); });
    }
};

// The current row's stored file name as text; a null name is no name.
std::string storedNameOf(const Recordset& rows, const Program& program) {
    const Value& stored = rows.Field(kFamily4x.messageRowFile);
    return isNull(stored) ? std::string() : textOf(stored, program.platform.regional);
}

// Whether every voice file that the message's rows name lies inside the stream-files folder: one named out
// of it is not ours to delete (the person is told), and the message then stays whole. A server that cannot
// be asked is reported, and the deletion goes no further.
enum class VoiceFiles { Inside, OutOfFolder, NotRead };
VoiceFiles voiceFilesInsideFolder(Program& program, const std::string& objectId, const std::string& folder,
                                  FailureHandler& handler) {
    Recordset rows;
    const CloseQuietly cleanUp{rows};
    if (!handler.step([&] {
            rows.Open(kFamily4x.messageRows, program.gConnectionString, CursorType::Keyset,
                      LockType::ReadOnly, {objectId});
        }))
        return VoiceFiles::NotRead;
    for (;;) {
        bool atEnd = true;
        std::string name;
        if (!handler.step([&] {
                atEnd = rows.Eof();
                if (!atEnd) name = storedNameOf(rows, program);
            }))
            return VoiceFiles::NotRead;
        if (atEnd) return VoiceFiles::Inside;
        if (!messageFilePath(program.platform.person, folder, name, Refused::NothingDeleted))
            return VoiceFiles::OutOfFolder;
        if (!handler.step([&] { rows.MoveNext(); })) return VoiceFiles::NotRead;
    }
}

// Puts the removal of a voice file in the log, and on disk, then removes it. A file that cannot be removed
// is named; the deletion goes on. True when it was removed.
bool removeVoiceFile(Program& program, const std::filesystem::path& path) {
    const std::string file = utf8Of(path);
    WriteLog(program, "        Removing WAV file: " + file, false);
    ReopenLogFile(program);
    FailureHandler notRemoved([&](const Failure& failure) {
        program.platform.person.showMessage("The voice file " + file + " could not be removed (" +
                                            failure.description() + ").");
    });
    return notRemoved.step([&] { deleteFileForced(path); });
}

// Deletes the message's recipient rows, then walks its rows: each row goes, then its voice file. With no
// folder there is no file to delete, and the rows go as for a missing file. The first step that fails ends
// the deletion: nothing is deleted after it. False when a row names a file out of the folder, which ends
// the walk too.
bool deleteMessageRows(Program& program, const std::string& objectId, const std::string& folder,
                       FailureHandler& handler, Removed& removed) {
    Person& person = program.platform.person;
    Recordset rows;
    const CloseQuietly cleanUp{rows};
    auto open = [&](const char* statement) {
        return handler.step([&] {
            rows.Open(statement, program.gConnectionString, CursorType::Keyset, LockType::Pessimistic,
                      {objectId});
        });
    };
    if (!open(kFamily4x.deleteRecipients)) return true;
    removed.recipients = true;
    if (!open(kFamily4x.messageRows)) return true;
    removed.rowsFound = handler.value(-1L, [&] { return rows.RecordCount(); });
    if (removed.rowsFound <= 0) return true;

    bool toldNoFolder = false;
    if (!handler.step([&] { rows.MoveFirst(); })) return true;
    // Each pass deletes a row or ends the walk, and so does a result whose end cannot be told.
    for (;;) {
        bool failed = false;
        const bool atEnd = handler.value(true, [&] { return rows.Eof(); });
        std::string name;
        if (!atEnd) {
            failed = !handler.step([&] { name = storedNameOf(rows, program); });
        }
        if (atEnd || failed) return true;
        std::optional<std::filesystem::path> toRemove;
        if (folder.empty()) {
            if (!name.empty() && !toldNoFolder)
                person.showMessage(std::string(kNoStreamFilesFolder) + ", so no voice file was deleted.");
            toldNoFolder = toldNoFolder || !name.empty();
        } else {
            const auto path = messageFilePath(person, folder, name);
            if (!path) return false;
            bool exists = false;
            if (!handler.step([&] { exists = messageFileExists(*path); })) return true;
            if (exists) toRemove = path;
        }
        // The row goes before its file: a row that stays never names a file that is gone. Once the row has
        // gone, a close waits until its file has gone too.
        if (!handler.step([&] { rows.Delete(); })) return true;
        ++removed.rows;
        {
            Program::EndHold pair(program);
            if (toRemove && removeVoiceFile(program, *toRemove)) ++removed.files;
        }
        if (!handler.step([&] {
                if (rows.RecordCount() > 0) rows.MoveFirst();
            }))
            return true;
    }
}

void deleteOn4x(Program& program, const std::string& objectId, DeletionSteps& steps) {
    std::string folder;
    Removed removed;
    if (steps.handler.step([&] { folder = strGetStreamFilesPath(program); })) {
        const VoiceFiles files = folder.empty()
                                     ? VoiceFiles::Inside
                                     : voiceFilesInsideFolder(program, objectId, folder, steps.handler);
        // A voice file named out of the folder has been named to the person: the message stays whole.
        if (files == VoiceFiles::OutOfFolder ||
            (files == VoiceFiles::Inside &&
             !deleteMessageRows(program, objectId, folder, steps.handler, removed))) {
            steps.failed = true;
            return;
        }
    }
    // A step failed and was reported: what was deleted before it, if anything, is told after its box.
    if (steps.failed) program.platform.person.showMessage(stoppedDeletionText(removed));
}

}  // namespace

void DeleteBroadcastMessage(Program& program, const std::string& objectId) {
    DeletionSteps steps(program.platform.person);
    if (program.gServerVersion.bIsQRM)
        deleteOnQuorum(program, objectId, steps.handler);
    else
        deleteOn4x(program, objectId, steps);
    if (!steps.failed) program.platform.person.showInformation("Message deleted");
}

void cmdDeleteMessage_Click(Program& program, Grid& grid) {
    Person& person = program.platform.person;
    auto handler =
        FailureHandler::errorBox(person, ProcedureName::ofForm("cmdDeleteMessage_Click", "frmMain"));

    const auto selected =
        handler.value(std::optional<std::string>(), [&] { return selectedMessageObjectId(grid); });
    if (!selected) {
        person.showMessage("You must select a message to delete first.");
        return;
    }
    if (!person.askYesNo("Are you sure you want to delete this message?")) return;

    const std::string& objectId = *selected;
    WriteLog(program, "", false);
    WriteLog(program, " Deleting broadcast message with objectID=" + objectId, true);
    // The request is on disk before anything changes, whatever becomes of the program afterwards.
    ReopenLogFile(program);

    if (objectId.empty())
        person.showMessage("Could not pull ObjectID for this message from the table.");
    else
        handler.step([&] { DeleteBroadcastMessage(program, objectId); });
    handler.step([&] { RefreshMessageList(program, grid); });
}

}  // namespace pellucid
