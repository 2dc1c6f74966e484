#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

#include "mainwindow/MainForm.h"
#include "messages/MessageCommands.h"
#include "platform/RegistryAPI.h"
#include "program/ServerPaths.h"

// The server's registry entries missing, empty, malformed, cut short, of the wrong type or oversized, as the
// program starts and plays a message: it never crashes, never takes a file from anywhere but the server's
// stream-files folder, and says what it could not read. On Linux the registry is the file that PELLUCID_HKLM
// names; the Windows build reads the real registry, into which each case is imported with regedit, as
// scripts/wine-test.sh imports the stand-in's. Elsewhere: the reading of each type and size
// (RegistryTable), the version fields (ServerVersion), the gate (StartUp.VersionGate).

namespace pellucid {
namespace {

using testing::standInId;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The program on a registry of the test's choice.
struct ProgramOn {
    explicit ProgramOn(const Registry& registry) : program(t.platform({.registry = &registry})) {}
    testing::TestProgram t;
    Program program;
};

// The stand-in's registry text with one line changed (or left out, with an empty replacement).
std::string withLine(const std::string& text, const std::string& startOfLine,
                     const std::string& replacement) {
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(startOfLine, 0) == 0) {
            if (!replacement.empty()) out += replacement + "\r\n";
        } else {
            out += line + "\r\n";
        }
    }
    return out;
}

struct RegistryCase {
    const char* name;
    std::string (*text)(const std::string& standIn, bool quorum);
    bool starts;  // whether the program gets past its version gate
};

// The names of the version and folder values of each family's key.
std::string versionName(bool quorum) { return quorum ? "\"MajorVersion\"" : "\"Version Number\""; }
std::string folderName(bool quorum) { return quorum ? "\"InstalledFolderPath\"" : "\"Root Path\""; }

// The stand-in's registry text with the value `name` given `value`, as it stands after "=".
std::string withValue(const std::string& text, const std::string& name, const std::string& value) {
    return withLine(text, name, name + "=" + value);
}

const RegistryCase kCases[] = {
    {"no keys at all", [](const std::string&, bool) { return std::string(); }, false},
    {"an empty file", [](const std::string&, bool) { return std::string("REGEDIT4\r\n"); }, false},
    {"not a registry file",
     [](const std::string&, bool) { return std::string("\x01\x02 garbage\r\n[HKEY_LOCAL_MACHINE\\SOFTW"); },
     false},
    {"cut short in the version",
     [](const std::string& s, bool quorum) {
         return s.substr(0, s.find(versionName(quorum) + "=dword:000") + 24);
     },
     false},
    {"cut short before the folder",
     [](const std::string& s, bool quorum) { return s.substr(0, s.find(folderName(quorum)) + 6); }, true},
    {"the version as text",
     [](const std::string& s, bool quorum) {
         return withValue(s, versionName(quorum), quorum ? "\"1\"" : "\"4.0\"");
     },
     true},
    {"the version as eight bytes",
     [](const std::string& s, bool quorum) {
         return withValue(s, versionName(quorum),
                          quorum ? "hex(b):01,00,00,00,00,00,00,00" : "hex(b):00,00,04,00,00,00,00,00");
     },
     false},
    {"a version beyond 16 bits",
     [](const std::string& s, bool quorum) {
         return withValue(s, versionName(quorum), quorum ? "dword:7fffffff" : "dword:99990000");
     },
     true},
    {"the folder as a number",
     [](const std::string& s, bool quorum) { return withValue(s, folderName(quorum), "dword:0000002f"); },
     true},
    {"a folder of 2,000 characters",
     [](const std::string& s, bool quorum) {
         return withValue(s, folderName(quorum), "\"" + std::string(2000, 'x') + "\"");
     },
     true},
    {"no folder", [](const std::string& s, bool quorum) { return withLine(s, folderName(quorum), ""); },
     true},
};

#ifdef _WIN32
// Runs regedit on a registry file; true when it ran.
bool regedit(const std::filesystem::path& file) {
    std::wstring command = L"regedit.exe /S \"" + file.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Puts the case into the real registry in place of both families' keys.
bool importCase(const std::filesystem::path& folder, const std::string& text) {
    const auto removal = folder / "removal.reg";
    std::ofstream(removal, std::ios::binary)
        << "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems]\r\n\r\n"
           "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Silver Crane]\r\n";
    const auto imported = folder / "case.reg";
    std::ofstream(imported, std::ios::binary) << text;
    return regedit(removal) && regedit(imported);
}
#endif

class RegistryFaults : public testing::OnStandIn {
  protected:
    void TearDown() override {
#ifdef _WIN32
        // The stand-in's own keys back, as the test script imported them.
        importCase(scratch.path(), testing::standInRegistry());
#endif
    }
    testing::TempFolder scratch;
};

TEST_F(RegistryFaults, EachBrokenRegistryIsSurvivedAndNoFileIsTakenFromElsewhere) {
    const bool quorum = testing::standInIsQuorum();
    const std::string standIn = testing::standInRegistry();
    ASSERT_FALSE(standIn.empty());
    const std::string storedName = quorum ? "sample-201.wav" : "BM_1709284530_welcome.wav";
    for (const RegistryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text(standIn, quorum);
#ifdef _WIN32
        ASSERT_TRUE(importCase(scratch.path(), text));
        const auto registry = makeSystemRegistry();
#else
        const auto registry = std::make_unique<RegistryFile>(RegistryFile::parse(text));
#endif
        ProgramOn on(*registry);
        // A file of the message's stored name in the working folder is never the message's.
        std::ofstream(on.t.folder.path() / storedName) << "RIFF";
        testing::WorkingFolder working(on.t.folder.path());
        MainForm main(on.program);
        const bool started = main.startUp();
        EXPECT_EQ(started, c.starts);
        const auto& said = on.t.person.messages;
        if (!started) {
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said.back(), kVersionGateMessage);
            for (std::size_t i = 0; i + 1 < said.size(); ++i)
                EXPECT_EQ(said[i].rfind("(error):", 0), 0u) << said[i];
            continue;
        }
        // Started: the version's own reports, then the list as the stand-in has it.
        for (const auto& message : said)
            EXPECT_TRUE(message.rfind("(error):", 0) == 0 ||
                        message.rfind("Could not find subscriber", 0) == 0)
                << message;
        EXPECT_GT(main.gridMessages.RowCount(), 1);

        // Playing 201 opens the message's file in the server's stream-files folder, or nothing and says why.
        on.t.person.messages.clear();
        const Grid& grid = main.gridMessages;
        for (long row = 1; row < grid.RowCount(); ++row)
            if (grid.CellText(row, grid.ColumnIndexByKey("ObjectID")) == standInId(201))
                main.gridMessages.moveToRow(row);
        main.cmdListen.click();
        if (on.t.desktop.openedFiles.empty()) {
            // Said why; a plain stored name is never said to lead out of the folder.
            EXPECT_FALSE(on.t.person.messages.empty());
            // Under Wine the real path of a drive's root cannot be read, so a folder there that does not
            // exist (a number read as the path "/") refuses every name: safe, but said as a name that leads
            // out.
            const bool rootOfADrive = kWindows && std::string(c.name) == "the folder as a number" && !quorum;
            for (const auto& message : on.t.person.messages) {
                if (rootOfADrive) continue;
                EXPECT_EQ(message.find("leads out of the stream files folder"), std::string::npos) << message;
            }
        } else {
            EXPECT_TRUE(on.t.person.messages.empty());
            EXPECT_EQ(on.t.desktop.openedFiles, std::vector<std::filesystem::path>{pathFromUtf8(
                                                    strGetStreamFilesPath(on.program) + storedName)});
        }
    }
}

}  // namespace
}  // namespace pellucid
