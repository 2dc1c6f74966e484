/*
 * Registry export text, built in memory, goes through RegistryFile::parse into getVersion, and the
 * tests compare the version string, the bIsQRM flag and the messages collected by a FakePerson.
 * Two registry keys are in play, one for each server family, and their values are decoded by
 * different rules. The last two tests need no registry: they call the number reader and the
 * version comparison directly.
 */
#include "program/HalvoVersion.h"

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "platform/RegistryFile.h"
#include "support/FakePerson.h"

namespace pellucid {
namespace {

// Both arguments are pasted straight after "dword:", so they must be eight hexadecimal digits. The
// first line with its newline is nine characters long, which is what a caller cuts off with
// substr(9) to append this key to another export.
std::string classicRegistry(const char* versionNumber, const char* buildNumber) {
    return std::string(
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Silver Crane]\n\"Version Number\"=dword:") +
           versionNumber + "\n\"Build Number\"=dword:" + buildNumber + "\n";
}

ServerVersionInfo versionFrom(const std::string& registryText, testing::FakePerson& person) {
    const RegistryFile registry = RegistryFile::parse(registryText);
    return getVersion(registry, person);
}

TEST(ServerVersion, OlderFamilyDecodesItsHexadecimalFields) {
    struct Case {
        const char* versionNumber;
        const char* buildNumber;
        const char* expected;
    };
    // Version digits are read as decimal text, so 0010 gives 10 and not 16. The build number's
    // upper half is read the same way, but its lower half is a signed 16-bit hexadecimal number:
    // 00050123 gives 5 and 0x0123 = 291, while ffff gives -1.
    const Case cases[] = {
        {"00040000", "00050123", "4.0(5.291)"},
        {"00040000", "0005ffff", "4.0(5.-1)"},
        {"0004000a", "00050000", "4.0(5.0)"},       // 000A reads as 0
        {"00050010", "1a007fff", "5.10(1.32767)"},  // 1A00 reads as 1
        {"00000000", "00008000", "0.0(0.-32768)"},
        {"1e020000", "00000000", "100.0(0.0)"},  // the number reader takes E as an exponent
    };
    for (const Case& c : cases) {
        // A new person for each case keeps one case's messages out of the next.
        testing::FakePerson person;
        const ServerVersionInfo v = versionFrom(classicRegistry(c.versionNumber, c.buildNumber), person);
        EXPECT_EQ(v.strVersion, c.expected) << c.versionNumber << " " << c.buildNumber;
        EXPECT_FALSE(v.bIsQRM);
        EXPECT_TRUE(person.messages.empty());
    }
}

TEST(ServerVersion, NewerFamilyNeedsAMajorVersionAboveZero) {
    testing::FakePerson person;
    const char* quorumKey = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin Halvo]\n";
    // Minor, build and release are absent here, and each reads as 0.
    ServerVersionInfo v = versionFrom(std::string(quorumKey) + "\"MajorVersion\"=dword:00000001\n", person);
    EXPECT_TRUE(v.bIsQRM);
    EXPECT_EQ(v.strVersion, "1.0(0.0)");

    v = versionFrom(std::string(quorumKey) +
                        "\"MajorVersion\"=dword:00000002\n\"MinorVersion\"=dword:00000001\n"
                        "\"BuildVersion\"=dword:0000001a\n\"ReleaseVersion\"=dword:00000003\n",
                    person);
    // The brackets hold release, then build: 3, and 0x1a = 26.
    EXPECT_EQ(v.strVersion, "2.1(3.26)");

    // Major version 0: the older family's key is read instead.
    v = versionFrom(std::string(quorumKey) + "\"MajorVersion\"=dword:00000000\n" +
                        classicRegistry("00040000", "00050123").substr(9),
                    person);
    EXPECT_FALSE(v.bIsQRM);
    EXPECT_EQ(v.strVersion, "4.0(5.291)");
    // One person served all three reads, so this covers each of them.
    EXPECT_TRUE(person.messages.empty());
}

TEST(ServerVersion, NoKeysReadAsZero) {
    testing::FakePerson person;
    const ServerVersionInfo v = versionFrom("", person);
    EXPECT_FALSE(v.bIsQRM);
    EXPECT_EQ(v.iMajor, 0);
    EXPECT_EQ(v.strVersion, "0.0(0.0)");
}

TEST(ServerVersion, AnOverflowingValueIsReportedAndStaysZero) {
    testing::FakePerson person;
    // 0x00010000 is 65536, above the signed 16-bit limit of 32767. Minor keeps its 0, and the
    // build after it is still read as 7.
    const ServerVersionInfo v = versionFrom(
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin "
        "Halvo]\n\"MajorVersion\"=dword:00000001\n"
        "\"MinorVersion\"=dword:00010000\n\"BuildVersion\"=dword:00000007\n",
        person);
    EXPECT_TRUE(v.bIsQRM);
    EXPECT_EQ(v.strVersion, "1.0(0.7)");
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0], "(error):6 (Overflow) in procedure getVersion of Module HalvoVersion");
}

TEST(ServerVersion, LeadingDecimalReading) {
    const std::pair<const char*, int> cases[] = {{"0004", 4}, {"0010", 10}, {"000A", 0},   {"1A00", 1},
                                                 {"ABCD", 0}, {"0E01", 0},  {"1E02", 100}, {"9999", 9999}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(leadingDecimal16(text), expected) << text;
    // The exponent form can exceed 16 bits, and that throws instead of returning a cut-off number.
    EXPECT_THROW(leadingDecimal16("9E99"), Failure);
}

TEST(ServerVersion, ComparisonIsFieldByField) {
    auto version = [](std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
        ServerVersionInfo v;
        v.iMajor = a;
        v.iMinor = b;
        v.iRelease = c;
        v.iBuild = d;
        return v;
    };
    struct Case {
        ServerVersionInfo version;
        bool atLeast405;
    };
    // The first field that differs decides: 4.0.4.9999 fails on release 4 < 5, whatever its build.
    // Fields are signed, so build -1 is below 0.
    const Case cases[] = {{version(4, 0, 5, 0), true}, {version(4, 0, 4, 9999), false},
                          {version(4, 1, 0, 0), true}, {version(3, 9, 9, 9), false},
                          {version(5, 0, 0, 0), true}, {version(4, 0, 5, -1), false}};
    for (const Case& c : cases)
        EXPECT_EQ(bIsVersionGreaterThanOrEqualTo(c.version, 4, 0, 5, 0), c.atLeast405);
}

}  // namespace
}  // namespace pellucid
