#pragma once

#include <string>
#include <string_view>

namespace pellucid {

// What stands in for the Windows langroup on Linux, from what the machine says of itself: its NIS domain when
// one is set (not empty, not "(none)"); else the DNS domain of its canonical host name (what follows the
// first dot); else its short host name in upper case, which is how Windows qualifies the accounts of a
// machine that belongs to no domain.
std::string linuxLangroup(std::string_view nisDomain, std::string_view canonicalHostName,
                          std::string_view hostName);

}  // namespace pellucid
