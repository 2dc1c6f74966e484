#include "core/Files.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

TEST(FileInsideFolder, OnlyAPlainNameStaysInTheFolder) {
    const std::filesystem::path folder = pathFromUtf8("streams");
    for (const char* name : {"BM_1700000000_hello.wav", "a b.wav", "..wav", "Zoë.wav"}) {
        const auto file = fileInsideFolder(folder, name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(*file, folder / pathFromUtf8(name));
    }
    for (const char* name : {"", ".", "..", "../x.wav", "..\\x.wav", "/etc/passwd", "C:\\Windows\\win.ini",
                             "C:x.wav", "\\\\server\\share\\x.wav", "sub/x.wav", "x.wav:stream"})
        EXPECT_FALSE(fileInsideFolder(folder, name)) << name;
    EXPECT_FALSE(fileInsideFolder(folder, std::string("x\0.wav", 6)));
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
