/*
 * Checks the conversion between calendar fields and seconds since 1970, both ways and without any
 * time zone shift, and the text of a general date.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include "core/Regional.h"
#include "support/FixedClock.h"

namespace pellucid {
namespace {

TEST(DateTime, SecondsSince1970RoundTrip) {
    const DateTime noon{2005, 9, 14, 12, 0, 0};
    EXPECT_EQ(noon.secondsSince1970(), 1126699200);
    EXPECT_EQ(DateTime::fromSecondsSince1970(1126699200), noon);
    // One second before the epoch gives -1, so negative counts must borrow from the day and year
    // correctly.
    const DateTime before{1969, 12, 31, 23, 59, 59};
    EXPECT_EQ(before.secondsSince1970(), -1);
    EXPECT_EQ(DateTime::fromSecondsSince1970(-1), before);
    // One more than the largest signed 32-bit number.
    EXPECT_EQ((DateTime{2038, 1, 19, 3, 14, 8}).secondsSince1970(), 2147483648LL);
}

TEST(DateTime, GeneralDateLeavesOutMidnight) {
    testing::FixedRegional regional;
    EXPECT_EQ(generalDate(regional, {2011, 3, 10, 0, 0, 0}), "10/3/2011");
    EXPECT_EQ(generalDate(regional, {2011, 3, 10, 0, 0, 1}), "10/3/2011 00:00:01");
}

}  // namespace
}  // namespace pellucid
