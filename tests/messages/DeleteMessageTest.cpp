#include "messages/DeleteMessage.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "core/Regional.h"
#include "messages/MessageCommands.h"
#include "messages/MessageFile.h"
#include "support/Immutable.h"

namespace pellucid {
namespace {

using testing::runOnStandIn;
using testing::standInId;
using testing::without;

// Compared letter for letter with the recorded question, so it has to change together with the
// program's text.
const char* const kQuestion = "Are you sure you want to delete this message?";

// The base class depends on Family, so its members are reached through this->; without it the
// compiler wouldn't find them.
template <class Family>
class DeleteMessage : public testing::MessageCommands<Family> {
  protected:
    // The log lines a deletion of the message writes before it touches the server.
    std::vector<std::string> requestLines(const std::string& objectId) {
        // The first entry is the blank line ahead of the request. The stamp is taken from the
        // test's own clock, which lets the whole line be compared.
        return {"", generalDate(this->t.regional, this->t.clock.now()) +
                        ":  Deleting broadcast message with objectID=" + objectId};
    }
    std::vector<std::string> logSince(std::size_t lines) {
        // The argument is a count of log lines taken earlier; it can't exceed the present count,
        // or the range would start past the end.
        const auto all = this->t.logLines();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(lines), all.end());
    }
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
// Runs each TYPED_TEST below twice, once for each family.
TYPED_TEST_SUITE(DeleteMessage, Families);

using DeleteMessage4x = DeleteMessage<testing::On4x>;
using DeleteMessageQrm = DeleteMessage<testing::OnQrm>;

TYPED_TEST(DeleteMessage, NothingSelectedAsksForASelectionOnly) {
    const auto logBefore = this->t.logLines();
    const auto serverBefore = this->serverRows();
    // A yes is at hand in both calls, yet the question must not come up without a selection.
    this->deleteSelected(true);  // straight after start-up
    this->form.gridMessages.moveToRow(3);
    runOnStandIn("DELETE FROM BroadcastMessage");
    this->form.RefreshMessageList();
    // Only the captions are left, so whatever remains of the earlier move to row 3 points at no
    // message and must count as nothing selected.
    ASSERT_EQ(this->form.gridMessages.RowCount(), 1);
    const auto logAfterRefill = this->t.logLines();
    this->deleteSelected(true);  // on an emptied list
    EXPECT_EQ(this->t.person.messages,
              std::vector<std::string>(2, "You must select a message to delete first."));
    EXPECT_TRUE(this->t.person.questions.empty());
    EXPECT_EQ(logAfterRefill.size(), logBefore.size() + 5);  // only the refill's own lines
    EXPECT_EQ(this->t.logLines(), logAfterRefill);
}

TYPED_TEST(DeleteMessage, AnsweringNoChangesNothing) {
    const auto logBefore = this->t.logLines();
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    this->select(standInId(201));
    // A mark that a refill would overwrite. Finding it again at the end shows that the list was
    // left alone after a no.
    this->form.gridMessages.SetCellText(1, 0, "not refilled");
    this->deleteSelected(false);
    EXPECT_EQ(this->t.person.questions, std::vector<std::string>{kQuestion});
    EXPECT_TRUE(this->t.person.messages.empty());
    EXPECT_EQ(this->t.logLines(), logBefore);
    EXPECT_EQ(this->serverRows(), serverBefore);
    EXPECT_EQ(this->streamFiles(), filesBefore);
    EXPECT_EQ(this->form.gridMessages.CellText(1, 0), "not refilled");
}

TYPED_TEST(DeleteMessage, AnEmptyIdentifierInTheListIsNamedAndTheListRefilled) {
    const auto serverBefore = this->serverRows();
    const long row = this->rowOf(standInId(201));
    Grid& grid = this->form.gridMessages;
    // Blanked in the grid only; the server still has the identifier, so the refill can bring the
    // row back.
    grid.SetCellText(row, grid.ColumnIndexByKey("ObjectID"), "");
    this->form.gridMessages.moveToRow(row);
    const std::size_t logged = this->t.logLines().size();
    this->deleteSelected(true);
    // andRefill puts the messages that the refill itself shows after those given, so the whole
    // list can be compared at once.
    EXPECT_EQ(this->t.person.messages,
              this->andRefill({"Could not pull ObjectID for this message from the table."}));
    const auto lines = this->logSince(logged);
    ASSERT_GE(lines.size(), 3u);
    // The request is logged before the identifier is found to be empty, so its line ends right
    // after "objectID=".
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), this->requestLines(""));
    EXPECT_EQ(lines[2], "Entering RefreshMessageList");
    EXPECT_EQ(this->rowOf(standInId(201)), row);  // refilled
    EXPECT_EQ(this->serverRows(), serverBefore);
}

// The log's request lines are on disk before the server changes: the server itself reads the log file at its
// first deletion, in a trigger of the test's own.
TYPED_TEST(DeleteMessage, TheRequestIsOnDiskBeforeTheServerIsTouched) {
#ifdef _WIN32
    GTEST_SKIP() << "the server reads the log by its path on the Linux side";
#else
    runOnStandIn("DROP TABLE IF EXISTS test_log_watch CASCADE");
    runOnStandIn("CREATE TABLE test_log_watch (path text, seen text)");
    // The row starts with seen as NULL, which the trigger takes as its sign that no deletion has
    // happened yet.
    runOnStandIn("INSERT INTO test_log_watch (path) VALUES (?)", {this->t.program.gLogFilePath});
    // Just the first DELETE statement finds seen NULL and stores the log as it stands at that
    // moment; later ones change nothing. A missing file gives NULL from pg_read_file and is stored
    // as "(unreadable)".
    runOnStandIn(
        "CREATE OR REPLACE FUNCTION test_log_read() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "UPDATE test_log_watch SET seen = coalesce(pg_read_file(path, 0, 1000000, true), '(unreadable)') "
        "WHERE seen IS NULL; RETURN NULL; END $$");
    // Both tables are watched, so it doesn't matter which one the program deletes from first. A
    // statement trigger fires even if no row matches.
    const char* tables[] = {"BroadcastMessage", "BroadcastMessageRecipient"};
    for (const char* table : tables)
        runOnStandIn(std::string("CREATE TRIGGER test_log_read BEFORE DELETE ON ") + table +
                     " FOR EACH STATEMENT EXECUTE FUNCTION test_log_read()");
    struct DropWatch {
        // Also runs when an ASSERT leaves the test early. Errors are swallowed because an
        // exception leaving a destructor would end the whole test run.
        ~DropWatch() {
            try {
                for (const char* table : {"BroadcastMessage", "BroadcastMessageRecipient"})
                    runOnStandIn(std::string("DROP TRIGGER IF EXISTS test_log_read ON ") + table);
                runOnStandIn("DROP FUNCTION IF EXISTS test_log_read() CASCADE");
                runOnStandIn("DROP TABLE IF EXISTS test_log_watch");
            } catch (...) {
            }
        }
    } dropWatch;

    this->select(standInId(205));
    this->deleteSelected(true);
    ASSERT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    // "(not touched)" would mean that the trigger never fired, which sets that case apart from a
    // log that couldn't be read.
    const auto seen = testing::rowsOf("SELECT coalesce(seen, '(not touched)') AS r FROM test_log_watch");
    ASSERT_EQ(seen.size(), 1u);
    const auto lines = testing::logLines(*seen.begin());
    ASSERT_GE(lines.size(), 2u);
    // The request has to be the very end of what the server saw, with nothing about files or a
    // refill after it.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), this->requestLines(standInId(205)));
#endif
}

TEST_F(DeleteMessage4x, RemovesExactlyThatMessagesRowsAndFile) {
    const std::string id = standInId(201);
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    this->select(id);
    // Noted before the deletion, for the check at the end that the current row number stays the
    // same.
    const long row = this->form.gridMessages.CurrentRow();
    const std::size_t logged = this->t.logLines().size();
    this->deleteSelected(true);

    EXPECT_EQ(this->t.person.questions, std::vector<std::string>{kQuestion});
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    // The two sets are compared whole, so a row lost from another message would show up as well as
    // one left behind.
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    auto filesAfter = filesBefore;
    filesAfter.erase("BM_1709284530_welcome.wav");
    EXPECT_EQ(this->streamFiles(), filesAfter);

    const auto lines = this->logSince(logged);
    auto expected = this->requestLines(id);
    expected.push_back("        Removing WAV file: " + this->folder + "BM_1709284530_welcome.wav");
    expected.push_back("Entering RefreshMessageList");
    ASSERT_GE(lines.size(), expected.size());
    // Four lines in order: the blank, the request, the file removal, and the start of the refill.
    // Log lines that follow aren't compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);

    // 0 is the answer for an identifier that isn't in the list; it can't be mistaken for a
    // message, as row 0 holds the captions.
    EXPECT_EQ(this->rowOf(id), 0);
    EXPECT_EQ(this->form.gridMessages.RowCount(), 12);
    // The row number is kept, not the message: with the old row gone, the same number now belongs
    // to another one.
    EXPECT_EQ(this->form.gridMessages.CurrentRow(), row);
}

// A server trigger that deletes a message row its own way leaves the statement's count at 0: the row is gone
// all the same, and so is its file.
TEST_F(DeleteMessage4x, ARowThatATriggerDeletesItsOwnWayCountsAsDeleted) {
    // The program's DELETE fires the trigger at depth 1, which deletes the row itself. That inner
    // DELETE fires it again at depth 2, where RETURN OLD lets it through; without the depth test
    // it would call itself without end. RETURN NULL then cancels the outer deletion, hence the
    // count of 0.
    runOnStandIn(
        "CREATE OR REPLACE FUNCTION test_own_delete() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF pg_trigger_depth() > 1 THEN RETURN OLD; END IF; "
        "DELETE FROM BroadcastMessage WHERE RowID = OLD.RowID; RETURN NULL; END $$");
    runOnStandIn(
        "CREATE TRIGGER test_own_delete BEFORE DELETE ON BroadcastMessage FOR EACH ROW "
        "EXECUTE FUNCTION test_own_delete()");
    struct DropTrigger {
        ~DropTrigger() {
            try {
                // The trigger goes first: the server won't drop a function that a trigger still
                // uses, unless told to cascade.
                runOnStandIn("DROP TRIGGER IF EXISTS test_own_delete ON BroadcastMessage");
                runOnStandIn("DROP FUNCTION IF EXISTS test_own_delete()");
            } catch (...) {
            }
        }
    } dropTrigger;

    const std::string id = standInId(201);
    const auto serverBefore = this->serverRows();
    auto files = this->streamFiles();
    this->select(id);
    this->deleteSelected(true);
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    files.erase("BM_1709284530_welcome.wav");
    EXPECT_EQ(this->streamFiles(), files);
}

// The deletion goes by identifier, so both rows go, and each one's own file with it. The user
// still sees a single "Message deleted".
TEST_F(DeleteMessage4x, TwoRowsUnderOneIdentifierBothGoWithBothFiles) {
    const std::string id = standInId(209);
    const auto serverBefore = this->serverRows();
    auto files = this->streamFiles();
    // One file read-only: it goes all the same.
    std::filesystem::permissions(this->folder + "BM_1720200000_twin-b.wav",
                                 std::filesystem::perms::owner_read);
    this->select(id);
    const std::size_t logged = this->t.logLines().size();
    this->deleteSelected(true);
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    files.erase("BM_1720200000_twin-a.wav");
    files.erase("BM_1720200000_twin-b.wav");
    EXPECT_EQ(this->streamFiles(), files);
    // A multiset, because the order in which the two files are removed doesn't matter here, while
    // a file logged twice would still be noticed.
    std::multiset<std::string> removing;
    for (const auto& line : this->logSince(logged))
        if (line.rfind("        Removing WAV file: ", 0) == 0) removing.insert(line);
    EXPECT_EQ(removing, (std::multiset<std::string>{
                            "        Removing WAV file: " + this->folder + "BM_1720200000_twin-a.wav",
                            "        Removing WAV file: " + this->folder + "BM_1720200000_twin-b.wav"}));
}

TEST_F(DeleteMessage4x, WhatIsAlreadyGoneIsSkippedSilently) {
    // 205's message row went behind the list's back; 208's voice file never was there.
    runOnStandIn("DELETE FROM BroadcastMessage WHERE BroadcastMessageObjectID = ?", {standInId(205)});
    for (int message : {205, 208}) {
        const std::string id = standInId(message);
        // Taken anew for each message, since the first round already changes the server's rows.
        const auto serverBefore = this->serverRows();
        const auto filesBefore = this->streamFiles();
        // Cleared because the comparison below is with the whole list, and the round for 208 would
        // otherwise still hold the words about 205.
        this->t.person.messages.clear();
        this->select(id);
        const std::size_t logged = this->t.logLines().size();
        this->deleteSelected(true);
        EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"})) << message;
        EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{
                                          without(serverBefore[0], id), without(serverBefore[1], id)}));
        EXPECT_EQ(this->streamFiles(), filesBefore);
        const auto lines = this->logSince(logged);
        ASSERT_GE(lines.size(), 3u);
        // Index 2 comes straight after the two request lines, where the removal line stands when
        // there is a file to remove.
        EXPECT_EQ(lines[2], "Entering RefreshMessageList") << message;  // nothing logged for a file
        EXPECT_EQ(this->rowOf(id), 0);
    }
}

TEST_F(DeleteMessage4x, ANameThatLeadsOutOfTheFolderKeepsTheMessageWhole) {
    const auto outsider = this->t.folder.path() / "outsider.wav";
    std::ofstream(outsider) << "RIFF";
    const std::string escape = this->folder + "../escape.wav";
    // The file has to be there beforehand, or its presence after the deletion would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(pathFromUtf8(escape)));
    // The message's second row names the file elsewhere; the first names its own, which stays too.
    for (const std::string& name :
         {std::string("../escape.wav"), utf8Of(outsider), std::string("\\\\server\\x.wav")}) {
        // Three ways out of the folder are tried: climbing with "..", a full path, and a network
        // share. Nothing gets deleted, so the same message can serve each round and only its
        // stored name is replaced.
        runOnStandIn("UPDATE BroadcastMessage SET StreamPath = ? WHERE Description = 'Twin, second row'",
                     {name});
        const auto serverBefore = this->serverRows();
        const auto filesBefore = this->streamFiles();
        this->t.person.messages.clear();
        this->select(standInId(209));
        const std::size_t logged = this->t.logLines().size();
        this->deleteSelected(true);
        // The name is repeated as it was stored. For the first row's file to stay too, the names
        // of both rows must be checked before anything is removed.
        EXPECT_EQ(
            this->t.person.messages,
            this->andRefill({"The message file name \"" + name +
                             "\" leads out of the stream files folder; the file was not used and nothing "
                             "was deleted."}));
        EXPECT_EQ(this->serverRows(), serverBefore) << name;
        EXPECT_EQ(this->streamFiles(), filesBefore);
        EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(escape)));
        EXPECT_TRUE(std::filesystem::exists(outsider));
        EXPECT_GT(this->rowOf(standInId(209)), 0);
        // The refill follows the request directly, so no removal was logged either.
        EXPECT_EQ(this->logSince(logged).at(2), "Entering RefreshMessageList");
    }
}

TEST_F(DeleteMessage4x, NoStreamFilesFolderDeletesTheRowsAndNoFile) {
    const std::string id = standInId(201);
    // A file of the stored name in the program's working folder is not the message's.
    const auto elsewhere = this->t.folder.path() / "BM_1709284530_welcome.wav";
    std::ofstream(elsewhere) << "RIFF";
    // Makes the decoy's folder the working folder. With no stream folder to put in front, the bare
    // stored name would lead right to the decoy if it were used as a path.
    testing::WorkingFolder working(this->t.folder.path());
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    this->forgetStreamFilesFolder();
    this->select(id);
    // The yes is queued by hand, as the click handler is called directly here.
    this->t.person.answers = {true};
    cmdDeleteMessage_Click(this->t.program, this->form.gridMessages);
    // The notice about the folder comes first and doesn't stop the deletion: the rows go and
    // success is still reported.
    EXPECT_EQ(
        this->t.person.messages,
        this->andRefill({"The server's stream-files folder could not be found, so no voice file was deleted.",
                         "Message deleted"}));
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_EQ(this->streamFiles(), filesBefore);
}

// Keeps a file from being removed for the length of a test: held open without leave to delete it on
// Windows; on Linux its folder read-only and, for root, the file immutable.
class FileHeld {
  public:
    // The folder's permissions are read in the initializer list, before the body changes them, so
    // the destructor can put back what was there.
    explicit FileHeld(const std::filesystem::path& file)
        : file_(file), folderPermissions_(std::filesystem::status(file.parent_path()).permissions()) {
#ifdef _WIN32
        // Sharing is granted for reading only. While this handle is open, Windows refuses to
        // delete the file.
        handle_ =
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        // On Linux, removing a file takes write permission on its folder, not on the file. Read
        // and search stay, so the file can still be found.
        std::filesystem::permissions(file.parent_path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        // Root isn't stopped by permission bits, so there the immutable flag has to do it. If it
        // can't be set, held() is false and the test is skipped.
        held_ = geteuid() != 0 || setImmutable(true);
#endif
    }
    ~FileHeld() {
#ifdef _WIN32
        if (held_) CloseHandle(handle_);
#else
        // Undone in reverse order: first the flag on the file, then the folder's permissions, so
        // later tests can change and clear the folder again.
        if (geteuid() == 0) setImmutable(false);
        std::filesystem::permissions(file_.parent_path(), folderPermissions_);
#endif
    }
    // A copy would release the same hold twice and let the file go while the other object still
    // counted on it.
    FileHeld(const FileHeld&) = delete;
    FileHeld& operator=(const FileHeld&) = delete;
    // To be asked before relying on the hold, since the constructor doesn't throw when it fails to
    // get one.
    bool held() const { return held_; }

  private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    bool setImmutable(bool on) { return testing::setImmutable(file_, on); }
#endif
    std::filesystem::path file_;
    std::filesystem::perms folderPermissions_;
    bool held_ = false;
};

TEST_F(DeleteMessage4x, AVoiceFileThatCannotBeRemovedIsNamedAndTheMessageIsStillDeleted) {
    const std::string id = standInId(201);
    const std::string file = this->folder + "BM_1709284530_welcome.wav";
    const auto serverBefore = this->serverRows();
    {
        // Lives in a block of its own, so the hold ends before the checks below, and also when the
        // test is skipped.
        FileHeld held(pathFromUtf8(file));
        if (!held.held()) GTEST_SKIP() << "the file could not be kept from being removed here";
        this->select(id);
        this->t.person.answers = {true};
        cmdDeleteMessage_Click(this->t.program, this->form.gridMessages);
    }
    const auto& said = this->t.person.messages;
    ASSERT_EQ(said.size(), 4u) << (said.empty() ? "" : said[0]);  // the file, the deletion, the refill's two
    // Only the part up to the bracket is fixed. The reason inside it comes from the system and
    // differs, so the end is checked separately for ").".
    const std::string named = "The voice file " + file + " could not be removed (";
    EXPECT_EQ(said[0].substr(0, named.size()), named) << said[0];
    EXPECT_EQ(said[0].substr(said[0].size() - 2), ").");
    EXPECT_EQ(said[1], "Message deleted");
    EXPECT_EQ(this->serverRows(), (std::vector<std::multiset<std::string>>{without(serverBefore[0], id),
                                                                           without(serverBefore[1], id)}));
    // The rows are gone although their file remains: a voice file that won't go doesn't hold up
    // the deletion.
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(file)));
}

TEST_F(DeleteMessage4x, ARowThatCannotBeDeletedEndsTheWalk) {
    // The server refuses to delete this message's rows: the loop must come to an end all the same.
    runOnStandIn(
        "CREATE OR REPLACE FUNCTION test_keep_rows() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'kept'; END $$");
    runOnStandIn(
        "CREATE TRIGGER test_keep_rows BEFORE DELETE ON BroadcastMessage FOR EACH ROW "
        "EXECUTE FUNCTION test_keep_rows()");
    struct DropKeep {
        ~DropKeep() {
            try {
                runOnStandIn("DROP TRIGGER IF EXISTS test_keep_rows ON BroadcastMessage");
                runOnStandIn("DROP FUNCTION IF EXISTS test_keep_rows()");
            } catch (...) {
            }
        }
    } dropKeep;
    this->select(standInId(209));
    this->deleteSelected(true);
    // The report, what went before the failed step, and the refill's two.
    ASSERT_EQ(this->t.person.messages.size(), 4u) << ::testing::PrintToString(this->t.person.messages);
    EXPECT_NE(this->t.person.messages[0].find("kept"), std::string::npos) << this->t.person.messages[0];
    EXPECT_NE(this->t.person.messages[0].find(") in procedure DeleteBroadcastMessage of Module Module1"),
              std::string::npos);
    EXPECT_EQ(this->t.person.messages[0].rfind("Error ", 0), 0u);
    // The recipient rows go before the message rows and aren't brought back when the later step
    // fails, so the user is told what has already gone.
    EXPECT_EQ(this->t.person.messages[1],
              "The message was not deleted; only its recipient list was deleted.");
    EXPECT_GT(this->rowOf(standInId(209)), 0);  // the list shows what is really left
}

TEST_F(DeleteMessage4x, AStoppedServerIsReportedAndARestartedOneDeletes) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in is stopped and started from the Linux side";
#else
    this->select(standInId(201));
    ASSERT_TRUE(testing::standIn("stop"));
    this->deleteSelected(true);
    // Started again before any further check, so a failing ASSERT can't leave the server stopped
    // for the tests that follow. Whether it came up is asserted later.
    const bool restarted = testing::standIn("start");
    // A copy, as the list itself is cleared before the second deletion.
    const auto reports = this->t.person.messages;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "Message deleted"), 0);
    EXPECT_NE(reports[0].find(") in procedure DeleteBroadcastMessage of Module Module1"), std::string::npos)
        << reports[0];
    // One report: the deletion stops at its first failed step, and says that nothing was deleted.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[1], "The message was not deleted.");
    // What follows the first two comes from the refill, which fails on the stopped server as well;
    // its reports all have to start with "Error ".
    for (std::size_t i = 2; i < reports.size(); ++i)
        EXPECT_EQ(reports[i].rfind("Error ", 0), 0u) << reports[i];
    EXPECT_EQ(this->form.gridMessages.RowCount(), 1);  // the refill found no server either
    ASSERT_TRUE(restarted);
    // The voice file must survive a deletion that never reached the server.
    EXPECT_TRUE(std::filesystem::exists(pathFromUtf8(this->folder + "BM_1709284530_welcome.wav")));

    // The failed refill left the list empty, so it is filled again before the message can be
    // selected. The messages are cleared after that, so just those of the second deletion are
    // compared.
    this->form.RefreshMessageList();
    this->t.person.messages.clear();
    this->select(standInId(201));
    this->deleteSelected(true);
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    EXPECT_EQ(this->rowOf(standInId(201)), 0);
    EXPECT_EQ(this->form.gridMessages.RowCount(), 12);
#endif
}

TEST_F(DeleteMessageQrm, TheServerDeletesTheMessageAndAuditsWhoAskedFromWhere) {
    const std::string id = standInId(209);
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    this->t.workstation.domain = "HALVO-LAB";
    // The apostrophe would end a quoted SQL text early, so this name comes through whole only if
    // it is passed on properly.
    this->t.workstation.user = "o'neill";
    // Makes the program take over the names just set, which have to be in place before the
    // deletion sends them.
    this->t.program.gWorkStation().Refresh();
    this->select(id);
    const std::size_t logged = this->t.logLines().size();
    this->deleteSelected(true);

    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    const auto after = this->serverRows();
    EXPECT_EQ(after[0], without(serverBefore[0], id));
    EXPECT_EQ(after[1], without(serverBefore[1], id));
    // This family has a third set of rows. Message 209 loses two of them, found under 309 and 319
    // rather than under its own identifier.
    EXPECT_EQ(after[2], without(without(serverBefore[2], standInId(309)), standInId(319)));
    EXPECT_EQ(this->streamFiles(), filesBefore);  // the server's to remove, not the program's
    EXPECT_EQ(testing::rowsOf("SELECT ProcedureName || '|' || AuditAlias || '|' || AuditComponent || '|' || "
                              "ObjectID AS r FROM AuditLog"),
              std::multiset<std::string>{"csp_BroadcastMessageDelete|HALVO-LAB\\o'neill|Pellucid|" + id});
    const auto lines = this->logSince(logged);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), this->requestLines(id));
    EXPECT_EQ(lines[2], "Entering RefreshMessageList");
    EXPECT_EQ(this->rowOf(id), 0);
}

// Here a vanished message is an error, unlike on 4x, where the same deletion passes silently and
// still says "Message deleted".
TEST_F(DeleteMessageQrm, AMessageTheServerNoLongerHasIsReportedWithoutDeletedMessage) {
    runOnStandIn("DELETE FROM BroadcastMessage WHERE ObjectID = ?", {standInId(205)});
    this->select(standInId(205));
    this->deleteSelected(true);
    // Three messages leave no room for "Message deleted" or for a line about what was not deleted.
    ASSERT_EQ(this->t.person.messages.size(), 3u);  // the report and the refill's two
    EXPECT_NE(this->t.person.messages[0].find(") in procedure DeleteBroadcastMessage of Module Module1"),
              std::string::npos)
        << this->t.person.messages[0];
    // The refill runs after the failure too, and takes the vanished message off the list.
    EXPECT_EQ(this->rowOf(standInId(205)), 0);
}

}  // namespace
}  // namespace pellucid
