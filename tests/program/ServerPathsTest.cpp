/*
 * Checks how the install and stream files folders are found for each server family. The older
 * family takes both from one registry root path; the newer one reads its install folder from the
 * registry and its stream folder from the Configuration data in the database. A program must be
 * started on a family before either path is asked for. Registry failures are shown to the person,
 * while database failures go to the run log, and in both cases the caller still gets a string
 * back.
 */
#include "program/ServerPaths.h"

#include <gtest/gtest.h>

#include "core/Files.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

const std::string sep(1, kPathSeparator);

// A registry text value as a .reg file writes it.
std::string regString(const std::string& text) {
    // Backslashes and quotes are escaped, so C:\Q is written as "C:\\Q" and parses back to the
    // original text.
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return "\"" + out + "\"";
}

// The argument is a whole value line. An empty one leaves the key present with no value in it.
std::string classicRoot(const std::string& rootPathLine) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Silver Crane\\Pathkeeper\\1.0]\n" + rootPathLine +
           "\n";
}

std::string quorumInstall(const std::string& installLine) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin Halvo]\n" + installLine + "\n";
}

TEST(ServerPaths, OlderFamilyPathsComeFromTheRootPath) {
    struct Case {
        std::string registry;
        std::string install;
        std::string streams;
    };
    const std::string root = "D:" + sep + "Server";
    // The root path is used exactly as stored. Without a final separator, "Stream Files" joins
    // directly onto the last folder name. With no root path, both results are empty, and no lone
    // "Stream Files" is returned.
    const Case cases[] = {
        {classicRoot("\"Root Path\"=" + regString(root + sep)), root + sep,
         root + sep + "Stream Files" + sep},
        {classicRoot("\"Root Path\"=" + regString(root)), root, root + "Stream Files" + sep},
        {classicRoot(""), "", ""},
    };
    for (const Case& c : cases) {
        // Each case needs its own program, since a program takes only one start.
        testing::TestProgram t(c.registry);
        testing::startOnFamily(t.program, false);
        EXPECT_EQ(strGetInstallPath(t.program), c.install);
        EXPECT_EQ(strGetStreamFilesPath(t.program), c.streams);
        EXPECT_TRUE(t.person.messages.empty());
    }
}

TEST(ServerPaths, NothingBeforeTheVersionIsKnown) {
    testing::TestProgram t(classicRoot("\"Root Path\"=\"x\""));
    EXPECT_EQ(strGetInstallPath(t.program), "");
    EXPECT_EQ(strGetStreamFilesPath(t.program), "");
    const std::string message =
        "You need to load the verson information before calling any of the path fetch routines.";
    // Each of the two calls shows the message once, and the text is compared letter for letter.
    EXPECT_EQ(t.person.messages, (std::vector<std::string>{message, message}));
}

TEST(ServerPaths, NewerFamilyInstallPathAlwaysGetsASeparator) {
    struct Case {
        std::string registry;
        std::string install;
    };
    // The separator is added without looking at the end of the stored value: a value that has one
    // ends up with two, and a missing value gives the separator alone.
    const Case cases[] = {
        {quorumInstall("\"InstalledFolderPath\"=" + regString("C:" + sep + "Q")), "C:" + sep + "Q" + sep},
        {quorumInstall("\"InstalledFolderPath\"=" + regString("C:" + sep + "Q" + sep)),
         "C:" + sep + "Q" + sep + sep},
        {quorumInstall(""), sep},
    };
    for (const Case& c : cases) {
        testing::TestProgram t(c.registry);
        testing::startOnFamily(t.program, true);
        EXPECT_EQ(strGetInstallPath(t.program), c.install);
    }
}

TEST(ServerPaths, AFailedRegistryReadIsReportedAndGoesOn) {
    // A string value of no bytes at all cannot be read as text.
    testing::TestProgram quorum(quorumInstall("\"InstalledFolderPath\"=hex(1):"));
    testing::startOnFamily(quorum.program, true);
    // The failed read counts as an empty folder, and the separator is still added to it.
    EXPECT_EQ(strGetInstallPath(quorum.program), sep);
    ASSERT_EQ(quorum.person.messages.size(), 1u);
    EXPECT_NE(quorum.person.messages[0].find(") in procedure strGetInstallPath of Module HalvoVersion"),
              std::string::npos);

    testing::TestProgram classic(classicRoot("\"Root Path\"=hex(1):"));
    testing::startOnFamily(classic.program, false);
    // The older family adds no separator, so the same failure leaves an empty string.
    EXPECT_EQ(strGetInstallPath(classic.program), "");
}

// A program installed as the newer family's server, past start-up on `connectionString`, with a log.
struct QuorumProgram {
    // The member t is built from its initialiser before this body runs, so the registry is in
    // place when the program starts. The log is opened after the start.
    explicit QuorumProgram(const std::string& connectionString = kConnectionString) {
        testing::startOnFamily(t.program, true, connectionString);
        t.openLog();
    }
    testing::TestProgram t{quorumInstall("\"InstalledFolderPath\"=" + regString("C:" + sep + "Q"))};
};

// Bases are built in the order listed, so OnQrm is set up before QuorumProgram starts its program.
class ServerPathsQRM : public testing::OnQrm, public QuorumProgram {
  protected:
    void configure(const std::string& statement, const std::vector<Value>& parameters = {}) {
        testing::runOnStandIn(statement, parameters);
    }
};

TEST_F(ServerPathsQRM, StreamFilesFolderComesFromTheConfiguration) {
    // Unlike the install path, this one gets a separator only when it lacks one, so both stored
    // forms give the same result.
    for (const std::string& stored : {"E:" + sep + "Streams", "E:" + sep + "Streams" + sep}) {
        configure("UPDATE Configuration SET ValueString = ? WHERE FullName = ?",
                  {stored, std::string(kStreamFileLocation)});
        EXPECT_EQ(strGetStreamFilesPath(t.program), "E:" + sep + "Streams" + sep);
    }
    EXPECT_TRUE(t.logLines().empty());
}

TEST_F(ServerPathsQRM, MissingOrNullValueGivesNothingQuietly) {
    // With no WHERE clause the value becomes NULL in every row; the DELETE further down then
    // removes the rows themselves. Both states must give an empty result without a log line or a
    // message.
    configure("UPDATE Configuration SET ValueString = NULL");
    EXPECT_EQ(strGetStreamFilesPath(t.program), "");
    configure("DELETE FROM Configuration");
    EXPECT_EQ(strGetStreamFilesPath(t.program), "");
    EXPECT_EQ(strPullConfigurationString(t.program, ""), "");
    EXPECT_TRUE(t.logLines().empty());
    EXPECT_TRUE(t.person.messages.empty());
}

TEST_F(ServerPathsQRM, TwoRowsAreLoggedAndGiveNothing) {
    // The configuration already has a row of this name, so this makes two. Neither value is
    // picked: the result is empty and a single line is logged.
    configure("INSERT INTO Configuration (FullName, ValueString) VALUES (?, 'x')",
              {std::string(kStreamFileLocation)});
    EXPECT_EQ(strGetStreamFilesPath(t.program), "");
    EXPECT_EQ(t.logLines(),
              std::vector<std::string>{"(error) more than one value found in vw_Configuration view for "
                                       "fullName='System.SystemSetup.DirectoryDatabase.StreamFileLocation'"});
}

TEST_F(ServerPathsQRM, AFailedQueryIsLoggedNotShown) {
    // A second program with its own log, started on a database that does not exist; the fixture's
    // own program is not used here.
    QuorumProgram unreachable(testing::kNoSuchDatabase);
    testing::TestProgram& u = unreachable.t;
    EXPECT_EQ(strPullConfigurationString(u.program, kStreamFileLocation), "");
    const auto lines = u.logLines();
    // Without this check, an empty log would let the loop below pass without testing anything.
    ASSERT_FALSE(lines.empty());
    // The number of lines is left open, but each one must start with "(error) " and name the
    // procedure.
    for (const auto& line : lines) {
        EXPECT_EQ(line.rfind("(error) ", 0), 0u) << line;
        EXPECT_NE(line.find(") in procedure strPullConfigurationString of Module dbHelper"),
                  std::string::npos);
    }
    EXPECT_TRUE(u.person.messages.empty());
}

}  // namespace
}  // namespace pellucid
