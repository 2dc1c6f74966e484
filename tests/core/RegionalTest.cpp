#include "core/Regional.h"

#include <gtest/gtest.h>

#include "core/Failure.h"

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

// Regional settings whose short date is whatever the test says, for any day.
class ShortDateAs : public RegionalSettings {
  public:
    explicit ShortDateAs(std::string shown) : shown_(std::move(shown)) {}
    std::string shortDate(const DateTime&) const override {
        if (shown_ == "fails") throw Failure(5, "Invalid procedure call or argument");
        return shown_;
    }
    std::string longTime(const DateTime&) const override { return "00:00:00"; }

  private:
    std::string shown_;
};

TEST(DatePickerFormat, TheShortDatesPartsWithTheWholeYearOrElseTheFallback) {
    // The short date of 22 November 2033 as the user's settings show it, and the picture of it.
    const std::pair<const char*, const char*> cases[] = {
        {"11/22/2033", "MM/dd/yyyy"},
        {"22.11.33", "dd.MM.yyyy"},  // a two-digit year is shown whole
        {"2033-11-22", "yyyy-MM-dd"},
        {"22/11/2033", "dd/MM/yyyy"},
        {"2033/11/22", "yyyy/MM/dd"},
        {"22-Nov-33", "yyyy-MM-dd"},       // a month name
        {"Tue 22/11/2033", "yyyy-MM-dd"},  // a day name
        {"22/11", "yyyy-MM-dd"},           // no year
        {"", "yyyy-MM-dd"},
        {"fails", "yyyy-MM-dd"},
    };
    for (const auto& [shown, picture] : cases)
        EXPECT_EQ(datePickerFormat(ShortDateAs(shown)), picture) << shown;
}

}  // namespace
}  // namespace pellucid
