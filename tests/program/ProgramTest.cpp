/*
 * Starts a program once, tries to start it again with a different context, and checks that the
 * second attempt throws and leaves the connection string and server version of the first in place.
 */
#include "program/Program.h"

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid {
namespace {

TEST(RunContext, IsFixedOnceAndASecondStartIsRefused) {
    testing::TestProgram t;
    EXPECT_FALSE(t.program.isRunning());
    EXPECT_TRUE(t.program.gConnectionString.empty());
    testing::startOnFamily(t.program, true);
    EXPECT_TRUE(t.program.isRunning());
    EXPECT_EQ(t.program.gConnectionString, kConnectionString);
    EXPECT_TRUE(t.program.gServerVersion.bIsQRM);

    // This version differs from the first in family and text, so a partial overwrite would show in
    // the checks at the end.
    ServerVersionInfo other;
    other.strVersion = "4.0(5.0)";
    try {
        t.program.startRun(RunContext{testing::kNoSuchDatabase, other, DatabaseLimits{}});
        ADD_FAILURE() << "a second start was taken";
    } catch (const Failure& refused) {
        EXPECT_EQ(refused.number(), failure_number::kRunStarted);
    }
    // The first context stays.
    EXPECT_EQ(t.program.gConnectionString, kConnectionString);
    EXPECT_TRUE(t.program.gServerVersion.bIsQRM);
    EXPECT_EQ(t.program.gServerVersion.strVersion, "1.1(2.26)");
}

}  // namespace
}  // namespace pellucid
