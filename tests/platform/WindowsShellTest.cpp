#include "platform/WindowsShell.h"

#include <gtest/gtest.h>

namespace pellucid {
namespace {

// The explorer is never started by a test; what it would be handed is checked instead.
TEST(WindowsShell, TheFolderIsOneArgumentWhateverItHolds) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Pellucid\\logs", "explorer.exe \"C:\\Program Files\\Pellucid\\logs\""},
        {"D:\\Tools\\logs", "explorer.exe \"D:\\Tools\\logs\""},
        {"C:\\", "explorer.exe \"C:\\\\\""},  // the backslash must not escape the closing quote
        {"\\\\server\\share\\my logs", "explorer.exe \"\\\\server\\share\\my logs\""},
    };
    for (const auto& [folder, expected] : cases) EXPECT_EQ(explorerCommandLine(folder), expected);
}

}  // namespace
}  // namespace pellucid
