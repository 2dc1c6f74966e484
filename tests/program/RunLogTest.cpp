/*
 * Exercises the run log against a temporary folder, a settable clock and a recording person.
 * GenerateNewLogFileName comes first: it makes the folder, deletes old files, and stores and
 * returns the new path. WriteLogHeader then opens the file at that path, and WriteLog appends to
 * it. Failure to make the folder is shown to the person, whereas failure to open the file is
 * silent.
 */
#include "program/RunLog.h"

#include <gtest/gtest.h>

#include "core/Text.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

using testing::TestProgram;

TEST(RunLog, FirstStartCreatesTheFolderAndNamesTheFileByTheStartTime) {
    TestProgram t;
    // The name carries a two-digit year, month and day, then the time: 10 March 2011 at 00:41:43
    // becomes 110310_00_41_43.
    t.clock.at = {2011, 3, 10, 0, 41, 43};
    const std::string path = GenerateNewLogFileName(t.program);
    const auto expected = t.folder.path() / "logs" / "Pellucid_Log_110310_00_41_43.TXT";
    EXPECT_EQ(pathFromUtf8(path), expected);
    EXPECT_EQ(t.program.gLogFilePath, path);
    EXPECT_TRUE(std::filesystem::is_directory(t.folder.path() / "logs"));
    EXPECT_TRUE(t.person.messages.empty());
}

TEST(RunLog, HeaderIsWrittenExactly) {
    TestProgram t;
    t.clock.at = {2011, 3, 10, 0, 41, 43};
    t.workstation.domain = "CORP";
    t.workstation.user = "jsmith";
    const std::string path = GenerateNewLogFileName(t.program);
    WriteLogHeader(t.program, path);
    // True puts the local time and ": " before the text. The text's own leading space therefore
    // makes two spaces in the expected line, while the line written with false has no prefix.
    WriteLog(t.program, " Adding new broadcast message", true);
    WriteLog(t.program, "Zoë O'Brien", false);
    // Dates in the log are day first without padding, though hours are padded. No run was started,
    // so nothing follows "version=".
    const std::vector<std::string> expected{std::string(64, '='),
                                            "Running Pellucid, version 1.0.7",
                                            "",
                                            "Local Halvo version=",
                                            "Local time=10/3/2011 00:41:43",
                                            "Logged in user = CORP\\jsmith",
                                            std::string(64, '='),
                                            "",
                                            "10/3/2011 00:41:43:  Adding new broadcast message",
                                            toSystemAnsi("Zoë O'Brien")};  // the system's code page
    EXPECT_EQ(t.logLines(), expected);
    EXPECT_EQ(t.person.eventRuns, 8);  // every line lets window events run
}

TEST(RunLog, UserLineWithoutWorkstationInformation) {
    TestProgram t;
    t.workstation.nt = false;
    // The inner call runs first and yields the path that the header then opens.
    WriteLogHeader(t.program, GenerateNewLogFileName(t.program));
    EXPECT_EQ(t.logLines().at(5), "Logged in user = \\");
}

TEST(RunLog, SecondStartInTheSameSecondStartsAnEmptyLog) {
    TestProgram t;
    const std::string path = GenerateNewLogFileName(t.program);
    {
        // The inner scope closes this stream, so the earlier text is on disk before the file is
        // made read-only.
        std::ofstream earlier(pathFromUtf8(path), std::ios::binary);
        earlier << "an earlier run\r\n";
    }
    // The clock has not moved, so a second start would get this same path. The header must replace
    // the file even when it cannot be written to as it stands.
    std::filesystem::permissions(pathFromUtf8(path), std::filesystem::perms::owner_read);  // read-only
    WriteLogHeader(t.program, path);
    const auto lines = t.logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string(64, '='));
}

TEST(RunLog, ReopenPutsLinesOnDisk) {
    TestProgram t;
    WriteLogHeader(t.program, GenerateNewLogFileName(t.program));
    WriteLog(t.program, "before a risky step", false);
    ReopenLogFile(t.program);
    // The file is read separately while the log is still in use, so the line is found only if
    // reopening has flushed it.
    const std::string onDisk = testing::readFile(pathFromUtf8(t.program.gLogFilePath));
    EXPECT_NE(onDisk.find("before a risky step\r\n"), std::string::npos);
}

TEST(RunLog, WritingWithoutAnOpenLogDoesNothing) {
    TestProgram t;
    WriteLog(t.program, "nowhere", true);  // before the header: no file, no failure
    // The parent folder does not exist, and WriteLogHeader must not create it.
    t.program.gLogFilePath = utf8Of(t.folder.path() / "missing-folder" / "x.TXT");
    WriteLogHeader(t.program, t.program.gLogFilePath);  // cannot be created: the run goes on without a log
    WriteLog(t.program, "still nowhere", false);
    EXPECT_TRUE(t.person.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(t.folder.path() / "missing-folder"));
}

TEST(RunLog, OldFilesGoByCalendarDays) {
    TestProgram t;
    // With today at 12 May, the oldest date kept is 2 May. Only dates count: file b is 10 days, 5
    // minutes and 1 second old, yet it goes because its date is eleven days back.
    t.clock.at = {2024, 5, 12, 0, 5, 0};
    const auto logs = t.folder.path() / "logs";
    std::filesystem::create_directories(logs / "kept-folder");
    struct Case {
        const char* name;
        DateTime modified;
        bool kept;
    };
    const std::vector<Case> cases{
        {"Pellucid_Log_a.TXT", {2024, 5, 2, 0, 0, 0}, true},      // ten calendar days: stays
        {"Pellucid_Log_b.TXT", {2024, 5, 1, 23, 59, 59}, false},  // eleven midnights, though < 11 x 24 h
        {"notes.txt", {2024, 4, 1, 12, 0, 0}, false},             // any file, whatever its name
        {"readonly.TXT", {2024, 4, 1, 12, 0, 0}, false},          // read-only files too
        {"today.TXT", {2024, 5, 12, 0, 1, 0}, true},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, before the date is set; a later
        // write would change the date again.
        std::ofstream(logs / c.name) << "x";
        setLastModifiedLocal(logs / c.name, c.modified);
    }
    std::ofstream(logs / "kept-folder" / "old.TXT") << "x";
    setLastModifiedLocal(logs / "kept-folder" / "old.TXT", {2020, 1, 1, 0, 0, 0});
    // Made read-only last, after the loop has written and dated it.
    std::filesystem::permissions(logs / "readonly.TXT", std::filesystem::perms::owner_read);

    GenerateNewLogFileName(t.program);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(logs / c.name), c.kept) << c.name;
    EXPECT_TRUE(std::filesystem::exists(logs / "kept-folder" / "old.TXT"));  // sub-folders untouched
}

TEST(RunLog, AFolderThatCannotBeMadeIsReportedInTheColonForm) {
    TestProgram t;
    // A plain file already holds the name, so the directory cannot be created.
    std::ofstream(t.folder.path() / "logs") << "a file where the folder should be";
    const std::string path = GenerateNewLogFileName(t.program);
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_EQ(t.person.messages[0].rfind("(error):", 0), 0u);
    EXPECT_NE(t.person.messages[0].find(") in procedure GenerateNewLogFileName of Module modCommon"),
              std::string::npos);
    EXPECT_FALSE(path.empty());  // the path is returned in any case
}

}  // namespace
}  // namespace pellucid
