/*
 * Presses the main window's listen command on both server families and checks either the path
 * handed to the desktop or the box shown to the person. A test selects a message in the grid,
 * presses the command and reads what the desktop and the person were given; the fixture's SetUp
 * has by then started the window, set `folder` and emptied the boxes. The file name is looked up
 * at the click, so a name changed on the server counts without a refill.
 */
#include "messages/Listen.h"

#include "messages/MessageCommands.h"
#include "messages/MessageFile.h"

namespace pellucid {
namespace {

using testing::standInId;

// Adds nothing to the shared fixture but a suite name, under which each test runs once per family.
// As the base depends on the template parameter, the tests reach its members through `this->`.
template <class Family>
class Listen : public testing::MessageCommands<Family> {};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(Listen, Families);

// The file names of the small profile for message 201 and for 204 (a blank in the name).
std::string fileOf201(bool quorum) { return quorum ? "sample-201.wav" : "BM_1709284530_welcome.wav"; }
std::string fileOf204(bool quorum) { return quorum ? "sample 204.wav" : "BM_1710261900_staff meeting.wav"; }

TYPED_TEST(Listen, HandsTheFullPathToTheDesktopAndLogsNothing) {
    const auto logBefore = this->t.logLines();
    for (int message : {201, 204}) {
        this->select(standInId(message));
        this->form.cmdListen.click();
    }
    const bool quorum = this->quorum();
    EXPECT_EQ(this->t.desktop.openedFiles,
              (std::vector<std::filesystem::path>{pathFromUtf8(this->folder + fileOf201(quorum)),
                                                  pathFromUtf8(this->folder + fileOf204(quorum))}));
    // The second path is that of message 204, so this shows that a name with a blank reaches the
    // desktop whole and is not cut at the blank.
    EXPECT_TRUE(std::filesystem::is_regular_file(this->t.desktop.openedFiles.at(1)));
    EXPECT_TRUE(this->t.person.messages.empty());
    EXPECT_EQ(this->t.logLines(), logBefore);
}

TYPED_TEST(Listen, NothingSelectedAsksForASelectionOnly) {
    this->form.cmdListen.click();  // straight after start-up
    // A list emptied by a refill leaves no row to select, wherever the current row was.
    this->form.gridMessages.moveToRow(3);
    testing::runOnStandIn("DELETE FROM BroadcastMessage");
    this->form.RefreshMessageList();
    ASSERT_EQ(this->form.gridMessages.RowCount(), 1);
    this->form.cmdListen.click();
    EXPECT_EQ(this->t.person.messages,
              std::vector<std::string>(2, "You must select a message to listen to first."));
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
}

TYPED_TEST(Listen, WhatCannotBeFoundIsNamed) {
    const bool quorum = this->quorum();
    struct Case {
        int message;
        std::vector<std::string> messages;
    };
    // Message 209 is in the list twice; `select` takes the first of its rows, and the command
    // reports it as not found rather than choosing between the two.
    const std::string twin = standInId(209);
    std::vector<Case> cases = {
        {209, {"Could not find message in BroadcastMessage table for ObjectID='" + twin + "'"}},
        {208,
         {"Could not find message file path=" + this->folder +
          (quorum ? "sample-208.wav" : "BM_1719822600_missing.wav")}},
    };
    // The newer family keeps file names in a table of their own, so there the reference itself can
    // fail: for message 211 the box names the reference 311, not the message.
    if (quorum) {
        cases.push_back(
            {211, {"Could not find the stream file reference by ObjectID='" + standInId(311) + "'"}});
        // A null reference cannot be read as text: reported, then taken for none.
        cases.push_back({212,
                         {"Error 94 (Invalid use of Null) in procedure cmdListen_Click of Form frmMain",
                          "Could not find stream file reference for selected message"}});
    }
    for (const Case& c : cases) {
        this->t.person.messages.clear();
        this->select(standInId(c.message));
        this->form.cmdListen.click();
        EXPECT_EQ(this->t.person.messages, c.messages) << c.message;
    }
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
}

TYPED_TEST(Listen, AFileRemovedBehindTheServersBackIsNamedWithItsFullPath) {
    const std::string path = this->folder + fileOf201(this->quorum());
    // The next test's SetUp puts the voice files back, so the removal stays within this test.
    std::filesystem::remove(pathFromUtf8(path));
    this->select(standInId(201));
    this->form.cmdListen.click();
    EXPECT_EQ(this->t.person.messages, std::vector<std::string>{"Could not find message file path=" + path});
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
}

TYPED_TEST(Listen, AnEmptyIdentifierInTheListIsNamed) {
    // Looked up first, because `rowOf` searches by the very cell that is blanked next.
    const long row = this->rowOf(standInId(201));
    Grid& grid = this->form.gridMessages;
    grid.SetCellText(row, grid.ColumnIndexByKey("ObjectID"), "");
    this->form.gridMessages.moveToRow(row);
    this->form.cmdListen.click();
    EXPECT_EQ(this->t.person.messages,
              std::vector<std::string>{"Could not find ObjectID value in grid for selected message."});
}

// Gives message 201 another stored file name.
void storeNameOf201(bool quorum, const std::string& name) {
    // The newer family holds the name in stream file row 301, the older one in the message row
    // itself.
    if (quorum)
        testing::runOnStandIn("UPDATE StreamFile SET FileName = ? WHERE ObjectID = ?",
                              {name, standInId(301)});
    else
        testing::runOnStandIn("UPDATE BroadcastMessage SET StreamPath = ? WHERE BroadcastMessageObjectID = ?",
                              {name, standInId(201)});
}

TYPED_TEST(Listen, ANameInASubFolderIsPlayedFromThere) {
    const auto subFolder = pathFromUtf8(this->folder) / "2024";
    std::filesystem::create_directories(subFolder);
    std::ofstream(subFolder / "greeting.wav") << "RIFF";
    for (const std::string name : {"2024\\greeting.wav", "2024/greeting.wav"}) {
        storeNameOf201(this->quorum(), name);
        this->select(standInId(201));
        cmdListen_Click(this->t.program, this->form.gridMessages);
    }
    EXPECT_TRUE(this->t.person.messages.empty());
    EXPECT_EQ(this->t.desktop.openedFiles, std::vector<std::filesystem::path>(2, subFolder / "greeting.wav"));
}

TYPED_TEST(Listen, NoStreamFilesFolderOpensNoFileOfThatNameElsewhere) {
    // A file of the stored name in the program's working folder is not the message's.
    const auto elsewhere = this->t.folder.path() / fileOf201(this->quorum());
    std::ofstream(elsewhere) << "RIFF";
    testing::WorkingFolder working(this->t.folder.path());
    // With the folder unknown, folder plus name would be the bare name, such as sample-201.wav,
    // which the working folder does hold; the command must stop before it looks for the file.
    this->forgetStreamFilesFolder();
    this->select(standInId(201));
    cmdListen_Click(this->t.program, this->form.gridMessages);
    EXPECT_EQ(this->t.person.messages,
              std::vector<std::string>{
                  "The server's stream-files folder could not be found, so the message cannot be played."});
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
}

// Names a server could hold that lead out of the stream-files folder; none may be opened.
std::vector<std::string> namesLeadingOut(const std::filesystem::path& outsider) {
    // Covers climbing with either separator, absolute paths, a drive without a root and network
    // shares. In sub/../../escape.wav the first .. only undoes sub and the second leaves the
    // folder, so a look at the start of the name would miss it.
    return {"../escape.wav",
            "..\\escape.wav",
            utf8Of(outsider),
            "C:\\Windows\\win.ini",
            "C:escape.wav",
            "\\\\server\\share\\escape.wav",
            "//server/share/escape.wav",
            "sub/../../escape.wav",
            ".."};
}

TYPED_TEST(Listen, ANameThatLeadsOutOfTheFolderIsRefused) {
    // This file exists, so its absolute path is turned down for where it leads and not for want of
    // a file.
    const auto outsider = this->t.folder.path() / "outsider.wav";
    std::ofstream(outsider) << "RIFF";
    for (const std::string& name : namesLeadingOut(outsider)) {
        storeNameOf201(this->quorum(), name);
        this->t.person.messages.clear();
        this->select(standInId(201));
        this->form.cmdListen.click();
        EXPECT_EQ(this->t.person.messages, std::vector<std::string>{refusedFileNameText(name)}) << name;
    }
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());
}

}  // namespace
}  // namespace pellucid
