#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Files.h"
#include "mainwindow/MainForm.h"
#include "platform/Database.h"
#include "program/ServerPaths.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid::testing {

// The stand-in's registry file, as the program would find it on the server.
inline std::string standInRegistry() {
    const char* file = std::getenv("PELLUCID_HKLM");
    return file ? readFile(pathFromUtf8(file)) : std::string();
}

// Every row a statement returns, each as the text of its column "r".
inline std::multiset<std::string> rowsOf(const std::string& statement) {
    Recordset rows;
    rows.Open(statement, kConnectionString, CursorType::Keyset, LockType::ReadOnly);
    std::multiset<std::string> texts;
    for (; !rows.Eof(); rows.MoveNext()) texts.insert(std::get<std::string>(rows.Field("r")));
    return texts;
}

// The rows of those that do not begin with `prefix`.
inline std::multiset<std::string> without(const std::multiset<std::string>& rows, const std::string& prefix) {
    std::multiset<std::string> kept;
    for (const auto& row : rows)
        if (row.rfind(prefix, 0) != 0) kept.insert(row);
    return kept;
}

// Makes a folder the program's working folder for the length of a test.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    std::filesystem::path before_;
};

// The main window past start-up on the stand-in of the test run's family, with the stand-in's voice files
// put back as the small profile has them.
template <class Family>
class MessageCommands : public Family {
  protected:
    void SetUp() override {
        Family::SetUp();
        if (this->IsSkipped()) return;
        ASSERT_TRUE(form.startUp());
        folder = strGetStreamFilesPath(t.program);
        ASSERT_FALSE(folder.empty());
        putFilesBack();
        t.person.messages.clear();
    }

    bool quorum() const { return t.program.gServerVersion.bIsQRM; }

    void putFilesBack() {
        ASSERT_NE(std::getenv("PELLUCID_STANDIN_STATE"), nullptr);
        putStandInFilesBack(folder);
    }

    // The server names no stream-files folder any more: the older family's "Root Path" is gone, the newer
    // family's configuration row too.
    void forgetStreamFilesFolder() {
        if (quorum()) {
            runOnStandIn("DELETE FROM Configuration");
            return;
        }
        std::istringstream lines(standInRegistry());
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            if (line.find("\"Root Path\"") == std::string::npos) kept += line + "\n";
        t.registry = RegistryFile::parse(kept);
        ASSERT_EQ(strGetStreamFilesPath(t.program), "");
    }

    // The files in the stream-files folder, by name.
    std::set<std::string> streamFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(pathFromUtf8(folder)))
            names.insert(utf8Of(entry.path().filename()));
        return names;
    }

    // What the server holds of messages, recipients and stream files, one text per row, the message's id
    // first.
    std::vector<std::multiset<std::string>> serverRows() const {
        if (quorum())
            return {
                rowsOf("SELECT ObjectID || '|' || coalesce(StreamFileObjectID::text, '') AS r FROM "
                       "BroadcastMessage"),
                rowsOf("SELECT BroadcastMessageObjectID || '|' || SubscriberObjectID || '|' || Status AS r "
                       "FROM BroadcastMessageRecipient"),
                rowsOf("SELECT ObjectID || '|' || FileName AS r FROM StreamFile")};
        return {rowsOf("SELECT BroadcastMessageObjectID || '|' || StreamPath AS r FROM BroadcastMessage"),
                rowsOf("SELECT Message || '|' || Subscriber || '|' || Listened AS r FROM "
                       "BroadcastMessageRecipient")};
    }

    // The grid row that shows the message; 0 when none does.
    long rowOf(const std::string& objectId) const {
        const Grid& grid = form.gridMessages;
        for (long row = 1; row < grid.RowCount(); ++row)
            if (grid.CellText(row, grid.ColumnIndexByKey("ObjectID")) == objectId) return row;
        return 0;
    }

    void select(const std::string& objectId) {
        const long row = rowOf(objectId);
        ASSERT_GT(row, 0) << objectId;
        form.gridMessages.moveToRow(row);
    }

    // The messages of a command followed by those of the list's refill: the two senders it cannot find.
    static std::vector<std::string> andRefill(std::vector<std::string> messages) {
        for (int owner : {199, 104})
            messages.push_back("Could not find subscriber that created this message with ObjectID=" +
                               standInId(owner));
        return messages;
    }

    // Presses "&Delete Message" and answers the question, if one comes, with `answer`.
    void deleteSelected(bool answer) {
        t.person.answers = {answer};
        form.cmdDeleteMessage.click();
    }

    TestProgram t{standInRegistry()};
    MainForm form{t.program};
    std::string folder;  // the stream-files folder, ending in a separator
};

}  // namespace pellucid::testing
