/*
 * Tests WorkStationInfo first against a scripted WorkstationService and then against the system's
 * own. The info object reads its texts from the service when created and again on Refresh, so a
 * test can change the service's answers in between and see which ones it holds. How Linux chooses
 * the langroup is tested apart, by giving linuxLangroup fixed names.
 */
#include "platform/WorkStationInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include "platform/WorkstationPosix.h"
#endif

namespace pellucid {
namespace {

// A workstation service that answers what the test says and counts what it was asked.
class ScriptedWorkstation : public WorkstationService {
  public:
    bool isNtPlatform() const override { return nt; }
    std::optional<std::string> langroup() const override {
        ++asked;
        return domain;
    }
    std::optional<std::string> userName() const override {
        ++asked;
        return user;
    }

    bool nt = true;
    std::optional<std::string> domain = "HALVOLAB";
    std::optional<std::string> user = "Zoë";
    // It is mutable because the const query methods count here. isNtPlatform does not count, so 0
    // means that neither text was asked for.
    mutable int asked = 0;
};

TEST(WorkStationInfo, ReadsBothWhenCreatedAndAgainOnRefresh) {
    ScriptedWorkstation service;
    // Refresh goes back to this same service, so the service is declared first and outlives the
    // info object.
    WorkStationInfo info(service);
    EXPECT_EQ(info.Domain(), "HALVOLAB");
    EXPECT_EQ(info.UserName(), "Zoë");

    service.domain = "OTHER";
    service.user = "admin";
    info.Refresh();
    EXPECT_EQ(info.Domain(), "OTHER");
    EXPECT_EQ(info.UserName(), "admin");
}

TEST(WorkStationInfo, OffTheNtPlatformNothingIsAsked) {
    ScriptedWorkstation service;
    service.nt = false;
    WorkStationInfo info(service);
    info.Refresh();
    EXPECT_EQ(info.Domain(), "");
    EXPECT_EQ(info.UserName(), "");
    EXPECT_EQ(service.asked, 0);
}

TEST(WorkStationInfo, AFailingCallLeavesOnlyItsTextEmpty) {
    ScriptedWorkstation noDomain;
    // An empty optional is how the service reports a call that failed.
    noDomain.domain.reset();
    const WorkStationInfo withoutDomain(noDomain);
    EXPECT_EQ(withoutDomain.Domain(), "");
    EXPECT_EQ(withoutDomain.UserName(), "Zoë");

    ScriptedWorkstation noUser;
    noUser.user.reset();
    const WorkStationInfo withoutUser(noUser);
    EXPECT_EQ(withoutUser.Domain(), "HALVOLAB");
    EXPECT_EQ(withoutUser.UserName(), "");
}

#ifdef _WIN32
// Changes only the letters a to z, whatever the locale, and leaves all other bytes as they are.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
}

// Under Wine the user comes from $USER (scripts/wine-test.sh sets it) and the langroup is the machine's
// NetBIOS name: the host name's first label in upper case, at most 15 characters.
TEST(SystemWorkstation, ReportsTheUserAndTheMachinesLangroup) {
    const char* user = std::getenv("USER");
    ASSERT_TRUE(user && *user) << "USER is not set";
    char host[256] = {};
    DWORD size = sizeof host;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsHostname, host, &size));

    const auto service = makeSystemWorkstationService();
    const WorkStationInfo info(*service);
    EXPECT_EQ(info.UserName(), user);
    EXPECT_EQ(info.Domain(), upperAscii(std::string(host).substr(0, 15)));
}
#else
TEST(SystemWorkstation, ReportsTheEffectiveUsersLoginName) {
    const auto service = makeSystemWorkstationService();
    const WorkStationInfo info(*service);
    EXPECT_EQ(info.UserName(), getpwuid(geteuid())->pw_name);
    EXPECT_NE(info.Domain(), "");
}

TEST(SystemWorkstation, LinuxLangroupPrefersNisThenDnsDomainThenHostName) {
    struct Case {
        const char* nis;
        const char* canonical;
        const char* host;
        const char* langroup;
    };
    // "(none)" counts as no NIS name, just as empty text does. Next comes the part after the first
    // dot of the canonical name, so pc7.lab.example.org gives lab.example.org. If nothing follows,
    // as in "pc7.", the host name up to its first dot is used in upper case: msg-server.local
    // becomes MSG-SERVER.
    const Case cases[] = {
        {"halvo-nis", "pc7.example.org", "pc7", "halvo-nis"},
        {"(none)", "pc7.example.org", "pc7", "example.org"},
        {"", "pc7.lab.example.org", "pc7", "lab.example.org"},
        {"(none)", "pc7", "pc7", "PC7"},
        {"(none)", "pc7.", "pc7", "PC7"},
        {"", "", "msg-server.local", "MSG-SERVER"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linuxLangroup(c.nis, c.canonical, c.host), c.langroup) << c.canonical;
}
#endif

}  // namespace
}  // namespace pellucid
