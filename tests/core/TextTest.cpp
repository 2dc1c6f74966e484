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

TEST(Text, Utf16RoundTripAndDamagedInput) {
    EXPECT_EQ(toUtf16("Zoë \xF0\x9F\x8E\xB5"), u"Zo\u00EB \U0001F3B5");
    EXPECT_EQ(fromUtf16(u"Zo\u00EB \U0001F3B5"), "Zoë \xF0\x9F\x8E\xB5");
    const char16_t loneHigh[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(fromUtf16(loneHigh),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(toUtf16("a\xC3"), u"a\uFFFD");    // cut short
    EXPECT_EQ(toUtf16("\xC3(x"), u"\uFFFD(x");  // a continuation byte missing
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
