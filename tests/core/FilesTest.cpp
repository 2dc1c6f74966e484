#include "core/Files.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pellucid
