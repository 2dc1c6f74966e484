#include "core/Files.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

// Makes a link to a folder; false where the system does not let the test make one (Wine, say).
bool linkFolder(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code code;
    std::filesystem::create_directory_symlink(target, link, code);
    return !code && std::filesystem::is_directory(link, code);
}

TEST(FileInsideFolder, ANameStaysInsideTheFolderOrIsRefused) {
    testing::TempFolder root;
    const std::filesystem::path folder = root.path() / "Stream Files";
    const std::filesystem::path outside = root.path() / "outside";
    for (const auto& made : {folder / "2024", outside}) std::filesystem::create_directories(made);
    std::ofstream(outside / "x.wav") << "RIFF";
    const bool links = linkFolder(outside, folder / "away") && linkFolder(folder / "2024", folder / "year");
    if (links) {
        std::filesystem::create_symlink(outside / "x.wav", folder / "away.wav");
        std::filesystem::create_symlink(outside / "new.wav", folder / "gone.wav");  // leads to nothing yet
    }

    struct Case {
        std::string name;
        std::vector<const char*> path;  // the file's place below the folder; none: refused
        bool needsLinks = false;
    };
    const Case cases[] = {
        {"BM_1700000000_hello.wav", {"BM_1700000000_hello.wav"}},
        {"a b.wav", {"a b.wav"}},
        {"..wav", {"..wav"}},
        {"Zoë.wav", {"Zoë.wav"}},
        // Sub-folders, by either separator, whether they exist yet or not.
        {"2024\\greeting.wav", {"2024", "greeting.wav"}},
        {"2024/greeting.wav", {"2024", "greeting.wav"}},
        {"new\\sub/greeting.wav", {"new", "sub", "greeting.wav"}},
        {".\\greeting.wav", {"greeting.wav"}},
        {"year\\greeting.wav", {"year", "greeting.wav"}, true},  // a link that stays inside
        // Names that lead out, or name no file at all.
        {"", {}},
        {".", {}},
        {"..", {}},
        {"../x.wav", {}},
        {"..\\x.wav", {}},
        {"2024\\..\\x.wav", {}},
        {"2024/..", {}},
        {"/etc/passwd", {}},
        {"\\x.wav", {}},
        {"C:\\Windows\\win.ini", {}},
        {"C:x.wav", {}},
        {"\\\\server\\share\\x.wav", {}},
        {"//server/share/x.wav", {}},
        {"x.wav:stream", {}},
        {std::string("x\0.wav", 6), {}},
        // Links whose real path is elsewhere: a folder junction, a file link.
        {"away\\x.wav", {}, true},
        {"away/new.wav", {}, true},
        {"away.wav", {}, true},
        {"gone.wav", {}, true},  // writing through it would make the file outside
    };
    for (const Case& c : cases) {
        if (c.needsLinks && !links) continue;
        const auto file = fileInsideFolder(folder, c.name);
        if (c.path.empty()) {
            EXPECT_FALSE(file) << c.name;
            continue;
        }
        std::filesystem::path expected = folder;
        for (const char* part : c.path) expected /= pathFromUtf8(part);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(*file, expected) << c.name;
    }
    if (!links) GTEST_SKIP() << "links could not be made here; every other name was checked";
}

TEST(CopyFileReplacing, ReplacesAnExistingFileAndFailsOnAMissingSource) {
    testing::TempFolder folder;
    const auto from = folder.path() / "new.wav";
    const auto to = folder.path() / "old.wav";
    std::ofstream(from, std::ios::binary) << "RIFF new";
    std::ofstream(to, std::ios::binary) << "RIFF old, longer";
    copyFileReplacing(from, to);
    EXPECT_EQ(testing::readFile(to), "RIFF new");
    EXPECT_EQ(testing::readFile(from), "RIFF new");
    EXPECT_THROW(copyFileReplacing(folder.path() / "missing.wav", to), Failure);
    EXPECT_EQ(testing::readFile(to), "RIFF new");
}

}  // namespace
}  // namespace pellucid
