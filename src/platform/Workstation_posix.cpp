/*
 * Answers the workstation queries from the host name, the NIS domain, the resolver and the
 * password database. langroup collects the names and leaves the choice to linuxLangroup, which
 * makes no system calls and works only on the text it is given.
 */
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

#include "platform/WorkStationInfo.h"
#include "platform/WorkstationPosix.h"

namespace pellucid {

std::string linuxLangroup(std::string_view nisDomain, std::string_view canonicalHostName,
                          std::string_view hostName) {
    if (!nisDomain.empty() && nisDomain != "(none)") return std::string(nisDomain);
    const auto dot = canonicalHostName.find('.');
    // A name whose first dot is its last character, such as "host.", has no domain part and falls
    // through to the short name.
    if (dot != std::string_view::npos && dot + 1 < canonicalHostName.size())
        return std::string(canonicalHostName.substr(dot + 1));
    // Without a dot, find gives npos and substr takes the whole name, so "web1.example" and "web1"
    // both end as "WEB1".
    std::string name(hostName.substr(0, hostName.find('.')));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
}

namespace {
std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // The last byte is not offered, so the zero from the initializer ends the name even if it was
    // cut.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string nisDomain() {
    char name[256] = {};
    if (getdomainname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The fully qualified name the resolver gives the host name (as `hostname -f` shows it).
std::string canonicalName(const std::string& host) {
    // A name that already has a dot is taken as complete, without asking the resolver.
    if (host.empty() || host.find('.') != std::string::npos) return host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return host;
    // Copied before freeaddrinfo, which releases the memory ai_canonname points to.
    std::string name = found->ai_canonname ? found->ai_canonname : host;
    freeaddrinfo(found);
    return name;
}

class PosixWorkstationService final : public WorkstationService {
  public:
    bool isNtPlatform() const override { return true; }

    std::optional<std::string> langroup() const override {
        const std::string host = hostName();
        if (host.empty()) return std::nullopt;
        return linuxLangroup(nisDomain(), canonicalName(host), host);
    }

    // The login name of the effective user.
    std::optional<std::string> userName() const override {
        const passwd* entry = getpwuid(geteuid());
        if (!entry || !entry->pw_name) return std::nullopt;
        return std::string(entry->pw_name);
    }
};
}  // namespace

std::unique_ptr<WorkstationService> makeSystemWorkstationService() {
    return std::make_unique<PosixWorkstationService>();
}

}  // namespace pellucid
