#pragma once

#include <cstdint>
#include <string>

namespace pellucid {

class Person;
class Registry;

// The installed server's family and version, read once at start.
struct ServerVersionInfo {
    bool bIsQRM = false;  // the newer family: every "_QRM" code path
    std::int16_t iMajor = 0;
    std::int16_t iMinor = 0;
    std::int16_t iRelease = 0;
    std::int16_t iBuild = 0;
    std::string strVersion;  // major.minor(release.build), e.g. 4.0(5.291)
};

// Reads the installed version from the registry. Failures are reported in a message box and leave the
// field that was being read as it was.
ServerVersionInfo getVersion(const Registry& registry, Person& person);

// Whether `version` is at least major.minor(release.build), compared field by field.
bool bIsVersionGreaterThanOrEqualTo(const ServerVersionInfo& version, std::int16_t major, std::int16_t minor,
                                    std::int16_t release, std::int16_t build);

// Reads the leading decimal number of a text as the system's general number reader does: digits up to the
// first other character, with an exponent after D or E; 0 when there is none. Throws Failure 6 "Overflow"
// when the result does not fit 16 bits.
std::int16_t leadingDecimal16(const std::string& text);

}  // namespace pellucid
