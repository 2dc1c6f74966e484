#include "core/Regional.h"

#include <gtest/gtest.h>

namespace pellucid {
namespace {

// The user's own formats differ by machine, so only what every format shows is checked.
TEST(SystemRegionalSettings, FormatsTheDateAndTimeGiven) {
    const SystemRegionalSettings regional;
    const DateTime at{2011, 3, 27, 17, 41, 58};
    const std::string date = regional.shortDate(at);
    EXPECT_NE(date.find("27"), std::string::npos) << date;
    EXPECT_NE(date.find("11"), std::string::npos) << date;
    EXPECT_EQ(date.find("41"), std::string::npos) << date;
    const std::string time = regional.longTime(at);
    EXPECT_NE(time.find("41"), std::string::npos) << time;
    EXPECT_NE(time.find("58"), std::string::npos) << time;
    EXPECT_EQ(time.find("2011"), std::string::npos) << time;

    EXPECT_EQ(generalDate(regional, at), date + " " + time);
    EXPECT_EQ(generalDate(regional, {2011, 3, 27, 0, 0, 0}), date);
}

}  // namespace
}  // namespace pellucid
