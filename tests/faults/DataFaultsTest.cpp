#include <gtest/gtest.h>

#include <algorithm>

#include "core/Text.h"
#include "create/CreateFixture.h"
#include "messages/Listen.h"
#include "messages/MessageCommands.h"
#include "messages/MessageFile.h"
#include "views/SubscriberSearchForm.h"

// What the server's rows may hold, on each family, through the commands: nulls in every nullable column,
// identifiers that are not GUIDs, names with quotes, wildcards, letters beyond ASCII and a thousand
// characters, voice-file paths with blanks and such letters, and stored names that lead out of the
// stream-files folder through a link. Elsewhere: each form of name that leads out (FileInsideFolder,
// Listen.ANameThatLeadsOutOfTheFolderIsRefused,
// DeleteMessage4x.ANameThatLeadsOutOfTheFolderKeepsTheMessageWhole,
// CreateQrm.AnAllocatedNameThatLeadsOutOrNoneAtAllRegistersNothing), a null creation time
// (MessageList4x), identifiers in the review (Review.IdentifiersThatFindNoRecipients).

namespace pellucid {
namespace {

using testing::runOnStandIn;
using testing::standInId;

template <class Family>
class DataFaults : public testing::MessageCommands<Family> {
  protected:
    // Every message's cells as shown, by its id.
    std::map<std::string, std::vector<std::string>> listed() const {
        const Grid& grid = this->form.gridMessages;
        std::map<std::string, std::vector<std::string>> rows;
        for (long row = 1; row < grid.RowCount(); ++row) {
            std::vector<std::string> cells;
            for (long column = 0; column < 5; ++column) cells.push_back(grid.CellText(row, column));
            rows[grid.CellText(row, grid.ColumnIndexByKey("ObjectID"))] = cells;
        }
        return rows;
    }
    std::string subscriberKey() const { return this->quorum() ? "ObjectID" : "SubscriberObjectID"; }
    std::string messageKey() const { return this->quorum() ? "ObjectID" : "BroadcastMessageObjectID"; }

    // Stores a voice-file name for message 201.
    void storeNameOf201(const std::string& name) {
        if (this->quorum())
            runOnStandIn("UPDATE StreamFile SET FileName = ? WHERE ObjectID = ?", {name, standInId(301)});
        else
            runOnStandIn("UPDATE BroadcastMessage SET StreamPath = ? WHERE BroadcastMessageObjectID = ?",
                         {name, standInId(201)});
    }
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(DataFaults, Families);

using testing::anySays;

// Every nullable column of every message and subscriber row is null: each command says what it could not
// read and claims nothing it did not do.
TYPED_TEST(DataFaults, NullInEveryNullableColumn) {
    if (this->quorum()) {
        runOnStandIn(
            "UPDATE BroadcastMessage SET SubscriberObjectID = NULL, CreationDate = NULL, StartDate = NULL, "
            "EndDate = NULL, StreamFileObjectID = NULL, Priority = NULL");
    } else {
        runOnStandIn(
            "UPDATE BroadcastMessage SET Description = NULL, MessageID = NULL, Owner = NULL, "
            "CreationTime = NULL, StartTime = NULL, EndTime = NULL, StreamPath = NULL, Priority = NULL");
    }
    runOnStandIn(
        "UPDATE Subscriber SET Alias = NULL, DisplayName = NULL, DTMFAccessID = NULL, FirstName = NULL, "
        "LastName = NULL");
    const auto counts = [] {
        return std::vector<std::int64_t>{testing::countOnStandIn("SELECT * FROM BroadcastMessage"),
                                         testing::countOnStandIn("SELECT * FROM BroadcastMessageRecipient"),
                                         testing::countOnStandIn("SELECT * FROM Subscriber")};
    };
    const auto serverBefore = counts();
    const auto filesBefore = this->streamFiles();

    this->form.mnuRefresh.click();
    const auto rows = this->listed();
    ASSERT_EQ(rows.size(), this->quorum() ? 13u : 11u);
    for (const auto& [id, cells] : rows)
        EXPECT_EQ(cells, (std::vector<std::string>{"(none)", "", "", "", cells[4]})) << id;
    // Only the creation times could not be read: one report for each message row, and nothing else said.
    EXPECT_EQ(this->t.person.messages.size(),
              static_cast<std::size_t>(this->form.gridMessages.RowCount() - 1));
    for (const auto& message : this->t.person.messages)
        EXPECT_EQ(message, "Error 94 (Invalid use of Null) in procedure RefreshMessageList of Form frmMain");

    // Listening finds no file to play, and says so.
    this->t.person.messages.clear();
    this->select(standInId(201));
    this->form.cmdListen.click();
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
    ASSERT_FALSE(this->t.person.messages.empty());
    EXPECT_TRUE(anySays(this->t.person.messages, this->quorum() ? "Could not find stream file reference"
                                                                : "Could not find message file path="))
        << this->t.person.messages.back();

    // The review lists the recipients with empty names and extensions, which are no failure; the search
    // finds no one by a null name.
    this->t.person.messages.clear();
    this->form.cmdReviewRecipients.click();
    const Grid& recipients = this->form.frmReviewRecipients.gridRecipients;
    EXPECT_GT(recipients.RowCount(), 1);
    for (long row = 1; row < recipients.RowCount(); ++row)
        for (long column = 0; column < 4; ++column) EXPECT_EQ(recipients.CellText(row, column), "");
    EXPECT_TRUE(this->t.person.messages.empty()) << ::testing::PrintToString(this->t.person.messages);
    SubscriberSearchForm search(this->t.program);
    search.load();
    search.txtSearchString.edit("*");
    search.cmdSearch.click();
    EXPECT_EQ(search.myGrid.RowCount(), 1);
    EXPECT_TRUE(this->t.person.messages.empty()) << ::testing::PrintToString(this->t.person.messages);
    EXPECT_EQ(counts(), serverBefore);
    EXPECT_EQ(this->streamFiles(), filesBefore);

    // A message without a file name is deleted with its rows; no file goes.
    this->select(standInId(201));
    this->deleteSelected(true);
    EXPECT_TRUE(anySays(this->t.person.messages, "Message deleted"));
    EXPECT_EQ(this->rowOf(standInId(201)), 0);
    EXPECT_EQ(this->streamFiles(), filesBefore);
}

// Identifiers that are not GUIDs, in the list's hidden column: each command reports the server's refusal,
// and nothing changes.
TYPED_TEST(DataFaults, IdentifiersThatAreNotGuids) {
    const auto serverBefore = this->serverRows();
    const auto filesBefore = this->streamFiles();
    GridControl& grid = this->form.gridMessages;
    const std::string ids[] = {"201", "not-a-guid", standInId(201) + "' OR '1'='1", std::string(1000, 'F'),
                               "%",   "Zoë"};
    for (const std::string& id : ids) {
        const long row = this->rowOf(standInId(201));
        ASSERT_GT(row, 0);
        grid.SetCellText(row, grid.ColumnIndexByKey("ObjectID"), id);
        grid.moveToRow(row);
        // Each command says that it failed: Listen that it cannot find the message, the review and the
        // deletion what the server refused.
        this->t.person.messages.clear();
        this->form.cmdListen.click();
        EXPECT_TRUE(anySays(this->t.person.messages,
                            "Could not find message in BroadcastMessage table for ObjectID='" + id + "'"))
            << id;
        this->t.person.messages.clear();
        this->form.cmdReviewRecipients.click();
        ASSERT_EQ(this->t.person.messages.size(), 1u) << id;
        EXPECT_EQ(this->t.person.messages[0].rfind("Error ", 0), 0u) << this->t.person.messages[0];
        this->t.person.messages.clear();
        this->deleteSelected(true);  // refills the list
        ASSERT_FALSE(this->t.person.messages.empty());
        EXPECT_EQ(this->t.person.messages[0].rfind("Error ", 0), 0u) << this->t.person.messages[0];
        EXPECT_FALSE(anySays(this->t.person.messages, "Message deleted")) << id;
        EXPECT_TRUE(this->t.desktop.openedFiles.empty()) << id;
        EXPECT_EQ(this->serverRows(), serverBefore) << id;
        EXPECT_EQ(this->streamFiles(), filesBefore) << id;
    }
}

// Names with quotes, wildcards, letters beyond ASCII and a thousand characters are shown, searched for and
// stored exactly.
TYPED_TEST(DataFaults, NamesOfEveryKindAreShownAndSearchedExactly) {
    const std::string longName = "Ä" + std::string(998, 'n') + "ß";  // a thousand characters
    const std::string names[] = {"O'Brien \"Bob\"", "100% _under_", "Zoë Ünal 李", longName};
    SubscriberSearchForm search(this->t.program);
    search.load();
    for (const std::string& name : names) {
        runOnStandIn("UPDATE Subscriber SET DisplayName = ?, LastName = ?, FirstName = ?, Alias = ? WHERE " +
                         this->subscriberKey() + " = ?",
                     {name, name, name, name, standInId(101)});
        this->t.person.messages.clear();
        this->form.mnuRefresh.click();
        EXPECT_EQ(this->t.person.messages, this->andRefill({}));
        EXPECT_EQ(this->listed().at(standInId(201))[0], name);

        // The name typed in the search is a pattern of its own letters; only "*" stands for anything.
        search.optSearchByLastName.choose();
        search.txtSearchString.edit(name);
        search.cmdSearch.click();
        ASSERT_EQ(search.myGrid.RowCount(), 2) << name;
        EXPECT_EQ(search.myGrid.CellText(1, search.myGrid.ColumnIndexByKey("DisplayName")), name);
        EXPECT_EQ(search.myGrid.CellText(1, search.myGrid.ColumnIndexByKey("ObjectID")), standInId(101));

        this->select(standInId(201));
        this->form.cmdReviewRecipients.click();
        const Grid& recipients = this->form.frmReviewRecipients.gridRecipients;
        long found = 0;
        for (long row = 1; row < recipients.RowCount(); ++row)
            if (recipients.CellText(row, recipients.ColumnIndexByKey("LastName")) == name) ++found;
        EXPECT_EQ(found, 1) << name;
    }
    // Statement text in a search is searched for, never run.
    search.txtSearchString.edit("x' OR '1'='1");
    search.cmdSearch.click();
    EXPECT_EQ(search.myGrid.RowCount(), 1);
    EXPECT_EQ(testing::countOnStandIn("SELECT * FROM Subscriber"), 7);
}

// A WAV file whose path holds blanks and letters beyond ASCII is copied and registered under its name.
template <class Family>
class DataCreate : public testing::CreateOn<Family> {};
TYPED_TEST_SUITE(DataCreate, Families);

TYPED_TEST(DataCreate, AWavPathWithBlanksAndLettersBeyondAscii) {
    const auto folder = this->sources / pathFromUtf8("Grüße an alle");
    std::filesystem::create_directories(folder);
    const auto source = folder / pathFromUtf8("Ünal 李 ß.wav");
    testing::writeWav(source, 21);
    this->inDialog([&](SendNewForm& dialog) {
        this->fillIn(dialog, {source});
        dialog.cmdInsert.click();
    });
    EXPECT_EQ(this->t.person.messages, std::vector<std::string>{"Message added"});
    const auto files = testing::filesIn(this->streams);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(testing::readFile(this->streams / pathFromUtf8(*files.begin())), testing::readFile(source));
    if (!this->quorum()) {
        EXPECT_EQ(*files.begin(),
                  "BM_" + std::to_string(this->t.clock.at.secondsSince1970()) + "_Ünal 李 ß.wav");
    }
    // The log is written in the system's code page: on Windows a letter it lacks ("李") is lost there.
    const auto lines = this->t.logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), toSystemAnsi("        WAV File Path=" + utf8Of(source))),
              lines.end());
}

// Makes a link; false where the system does not let the test make one.
bool link(const std::filesystem::path& target, const std::filesystem::path& at, bool folder) {
    std::error_code code;
    if (folder)
        std::filesystem::create_directory_symlink(target, at, code);
    else
        std::filesystem::create_symlink(target, at, code);
    return !code && std::filesystem::exists(at, code);
}

// A stored name that leads out of the folder through a link in it is refused by Listen and, on the older
// family, by Delete, which then leaves the message whole; the file outside stays.
TYPED_TEST(DataFaults, ALinkInTheFolderThatLeadsOutIsNotFollowed) {
    const auto outside = this->t.folder.path() / "outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside / "x.wav") << "RIFF";
    const auto streams = pathFromUtf8(this->folder);
    if (!link(outside / "x.wav", streams / "away.wav", false) || !link(outside, streams / "away", true))
        GTEST_SKIP() << "links cannot be made here";
    const auto serverBefore = this->serverRows();
    for (const std::string name : {"away.wav", "away/x.wav", "away\\x.wav"}) {
        this->storeNameOf201(name);
        this->t.person.messages.clear();
        this->select(standInId(201));
        this->form.cmdListen.click();
        EXPECT_EQ(this->t.person.messages, std::vector<std::string>{refusedFileNameText(name)});
        EXPECT_TRUE(this->t.desktop.openedFiles.empty());
        if (!this->quorum()) {
            this->t.person.messages.clear();
            this->deleteSelected(true);
            EXPECT_EQ(this->t.person.messages,
                      this->andRefill({refusedFileNameText(name, Refused::NothingDeleted)}));
            EXPECT_GT(this->rowOf(standInId(201)), 0);
            EXPECT_EQ(this->serverRows()[0].size(), serverBefore[0].size());
        }
        EXPECT_TRUE(std::filesystem::exists(outside / "x.wav"));
    }
}

}  // namespace
}  // namespace pellucid
