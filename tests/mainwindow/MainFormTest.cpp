/*
 * Uses MainForm as a person would, by starting it and clicking its commands, and judges the
 * outcome by log lines, grid, shown messages and the count of program ends. The registry text
 * given to TestProgram decides which version startUp finds, and a version that passes leads on to
 * the connection string and the first filling of the list. Tests that get that far run on the On4x
 * fixture; the others need just a TestProgram.
 */
#include "mainwindow/MainForm.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

class StartUp : public testing::On4x {};

// Both arguments are eight hexadecimal digits holding two 16-bit halves. A build of 00040063 reads
// as 4 and 0x63 = 99, so with version 00040000 the result is "4.0(4.99)".
std::string classicAt(const char* versionNumber, const char* buildNumber) {
    return std::string(
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Silver Crane]\n\"Version Number\"=dword:") +
           versionNumber + "\n\"Build Number\"=dword:" + buildNumber + "\n";
}

// Gives a major version and nothing else; the absent parts come out as zeros, so 00000001 reads
// "1.0(0.0)".
std::string quorumAt(const char* majorVersion) {
    return std::string(
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin "
               "Halvo]\n\"MajorVersion\"=dword:") +
           majorVersion + "\n";
}

TEST_F(StartUp, VersionGate) {
    struct Case {
        std::string registry;
        std::string version;
        bool passes;
    };
    // The build 0005ffff shows that the low half is signed: ffff is -1, so 5.-1 lies below 5.0 and
    // fails, although its major part is 5.
    const Case cases[] = {
        {"", "0.0(0.0)", false},  // no server keys
        {classicAt("00040000", "00040063"), "4.0(4.99)", false},
        {classicAt("00040000", "0005ffff"), "4.0(5.-1)", false},
        {classicAt("00040000", "00050000"), "4.0(5.0)", true},  // exactly the oldest that passes
        {classicAt("00050000", "00000000"), "5.0(0.0)", true},
        {quorumAt("00000001"), "1.0(0.0)", true},  // newer family, any version
    };
    for (const Case& c : cases) {
        testing::resetStandIn();
        testing::TestProgram t(c.registry);
        MainForm form(t.program);
        EXPECT_EQ(form.startUp(), c.passes) << c.registry;
        const auto lines = t.logLines();
        // Asserted rather than expected, since the fixed indexes up to 9 below would otherwise run
        // past the end.
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[3], "Local Halvo version=");  // written before the version is read
        EXPECT_EQ(lines[8], "Fetching Halvo version");
        EXPECT_EQ(lines[9], "Halvo version=" + c.version);
        EXPECT_EQ(t.program.isRunning(), c.passes) << c.registry;
        if (c.passes) {
            EXPECT_EQ(t.program.gServerVersion.strVersion, c.version);
            EXPECT_EQ(t.program.gConnectionString, "Driver={SQL Server};server=;database=HalvoDb");
            // A passing start logs an eleventh line. at() throws if it is absent, because just ten
            // were asserted.
            EXPECT_EQ(lines.at(10), "Entering RefreshMessageList");
        } else {
            EXPECT_EQ(t.person.messages,
                      std::vector<std::string>{
                          "This tool only runs on Halvo 4.0(5) or later or Halvo Quorum 1.1 or later"});
            EXPECT_EQ(lines.size(), 10u);  // nothing further is logged
            EXPECT_TRUE(t.program.gConnectionString.empty());
        }
    }
}

TEST(StartUpWithoutServer, NoKeysLogsTheZeroVersion) {
    testing::TestProgram t;
    MainForm form(t.program);
    EXPECT_FALSE(form.startUp());
    EXPECT_EQ(t.logLines().at(9), "Halvo version=0.0(0.0)");
}

TEST_F(StartUp, FillsTheListAndSelectsNothing) {
    testing::resetStandIn();
    testing::TestProgram t(classicAt("00040000", "00050123"));
    MainForm form(t.program);
    ASSERT_TRUE(form.startUp());
    // Twelve messages and the caption row. Current row 0 is the caption row and so means that
    // nothing is selected.
    EXPECT_EQ(form.gridMessages.RowCount(), 13);
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);

    form.gridMessages.moveToRow(3);
    form.mnuRefresh.click();
    EXPECT_EQ(form.gridMessages.CurrentRow(), 0);  // Refresh clears the selection
    EXPECT_EQ(form.gridMessages.RowCount(), 13);
}

TEST_F(StartUp, ImpatientClicksDuringARefreshAreIgnoredButExitStillEnds) {
    testing::TestProgram t(classicAt("00040000", "00050123"));
    MainForm form(t.program);
    ASSERT_TRUE(form.startUp());
    int clicks = 0;
    // The hook runs inside the refresh, so its clicks arrive while the first one is still at work.
    t.person.duringEvents = [&] {
        // Three more clicks on Refresh and one on Exit while the first refill writes its log lines.
        if (clicks < 3) {
            // Counted before the click, because a click that did start a refill would enter this
            // hook again; the rising count ends that chain.
            ++clicks;
            form.mnuRefresh.click();
        } else if (clicks == 3) {
            ++clicks;
            form.cmdExit.click();
        }
    };
    form.mnuRefresh.click();
    // Taken off once the click is done, so nothing later runs a hook that refers to this test's
    // local counter.
    t.person.duringEvents = nullptr;
    const auto lines = t.logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Entering RefreshMessageList"),
              2);  // start-up, one click
    EXPECT_EQ(clicks, 4);
    // Exit is carried out even though it was clicked in the middle of a refresh.
    EXPECT_EQ(t.life.ended, 1);
}

TEST(MainWindowCommands, ExitAndViewLogs) {
    testing::TestProgram t;
    MainForm form(t.program);
    form.cmdExit.click();
    form.mnuExit.click();
    EXPECT_EQ(t.life.ended, 2);

    form.mnuViewLogs.click();
    ASSERT_EQ(t.desktop.openedFolders.size(), 1u);
    EXPECT_EQ(t.desktop.openedFolders[0], t.folder.path() / "logs");
    EXPECT_TRUE(t.person.messages.empty());
    // A folder that won't open is told to the user in one message; the successful opening before
    // it said nothing.
    t.desktop.folderOpens = false;
    form.mnuViewLogs.click();
    EXPECT_EQ(t.person.messages.size(), 1u);
}

}  // namespace
}  // namespace pellucid
