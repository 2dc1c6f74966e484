#include "core/Text.h"

#include <gtest/gtest.h>

namespace pellucid {
namespace {

TEST(Text, Utf8AndWideRoundTrip) {
    const std::string name = "Zoë O'Brien";
    const std::wstring wide = toWide(name);
    EXPECT_EQ(wide, L"Zo\u00EB O'Brien");
    EXPECT_EQ(fromWide(wide), name);

    // Outside the basic plane: a surrogate pair in UTF-16 (Windows), one unit in UTF-32 (elsewhere).
    const std::string note = "\xF0\x9F\x8E\xB5.wav";
    EXPECT_EQ(toWide(note).size(), sizeof(wchar_t) == 2 ? 6u : 5u);
    EXPECT_EQ(fromWide(toWide(note)), note);
    EXPECT_EQ(toWide(""), L"");
}

TEST(Text, SystemAnsiRoundTripOfWesternText) {
    const std::string name = "Zoë O'Brien";
    EXPECT_EQ(fromSystemAnsi(toSystemAnsi(name)), name);
    EXPECT_EQ(toSystemAnsi("C:\\Halvo\\"), "C:\\Halvo\\");
}

TEST(Text, IgnoringCaseComparesAsciiLettersOnly) {
    EXPECT_TRUE(equalsIgnoringCase("Software\\Silver Crane", "SOFTWARE\\silver crane"));
    EXPECT_FALSE(equalsIgnoringCase("ObjectID", "ObjectI"));
    EXPECT_FALSE(equalsIgnoringCase("[", "{"));  // 0x5B and 0x7B differ by 32 but are no letters
    EXPECT_EQ(toLowerAscii("ÄBC"), "Äbc");
}

}  // namespace
}  // namespace pellucid
