#include "program/ProgramFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellucid {
namespace {

// The run log lives beside the program, so the program must find its own file.
TEST(ProgramFile, IsThisTestProgram) {
    const ProgramFile self = currentProgramFile();
    EXPECT_EQ(self.name, "pellucid_core_tests");
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(self.folder))
        found = found || entry.path().stem() == "pellucid_core_tests";
    EXPECT_TRUE(found) << self.folder;
    EXPECT_EQ(self.logFolder(), self.folder / "logs");
}

}  // namespace
}  // namespace pellucid
