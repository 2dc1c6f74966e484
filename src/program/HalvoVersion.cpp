/*
 * Finds the installed server's version in the registry and compares versions. getVersion() reads
 * one of two layouts: separate numbers under the Quorum key, or two packed DWORDs under the
 * classic key, which hex8() spells out so that each half can be parsed as text. Either way the
 * parts end up as 16-bit numbers, from which the display string is built last.
 * bIsVersionGreaterThanOrEqualTo() works on those numbers, not on the string.
 */
#include "program/HalvoVersion.h"

#include <cmath>
#include <cstdio>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "platform/RegistryAPI.h"
#include "program/RegistryKeys.h"

namespace pellucid {

namespace {

std::int16_t toInt16(double value) {
    // Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4. The
    // range is tested after rounding, so 32767.5 overflows.
    const double rounded = std::nearbyint(value);
    if (rounded < -32768.0 || rounded > 32767.0) throw Failure(failure_number::kOverflow, "Overflow");
    return static_cast<std::int16_t>(rounded);
}

std::int32_t readDword(const Registry& registry, const char* key, const char* name) {
    return std::get<std::int32_t>(ReadRegistryValue(registry, RegistryRoot::LocalMachine, key, name,
                                                    registry_type::kDword, std::int32_t{0}));
}

// The zero padding matters: getVersion() cuts the text at fixed positions. The cast shows a
// negative DWORD by its bits.
std::string hex8(std::int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(value));
    return buffer;
}

// The last four hexadecimal digits as a 16-bit two's-complement number.
std::int16_t hexToInt16(const std::string& digits) {
    // Values from 8000 up turn negative: "FFFF" gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::stoul(digits, nullptr, 16)));
}
}  // namespace

// Reads the decimal digits at the start and stops at the first other character: "0012" gives 12,
// "000A" gives 0, and text without a leading digit gives 0.
std::int16_t leadingDecimal16(const std::string& text) {
    std::size_t i = 0;
    double mantissa = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        mantissa = mantissa * 10 + (text[i++] - '0');
        any = true;
    }
    if (!any) return 0;
    // D and E mark an exponent, even where the text came from hexadecimal: "1E02" gives 100. The
    // length test ensures that there is a character after the mark to read.
    if (i + 1 < text.size() && (text[i] == 'D' || text[i] == 'E' || text[i] == 'd' || text[i] == 'e')) {
        std::size_t j = i + 1;
        int sign = 1;
        if (text[j] == '+' || text[j] == '-') sign = text[j++] == '-' ? -1 : 1;
        int exponent = 0;
        bool digits = false;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            exponent = exponent * 10 + (text[j++] - '0');
            digits = true;
        }
        if (digits) mantissa *= std::pow(10.0, sign * exponent);
    }
    return toInt16(mantissa);
}

ServerVersionInfo getVersion(const Registry& registry, Person& person) {
    ServerVersionInfo v;
    auto handler =
        FailureHandler::errorColonBox(person, ProcedureName::ofModule("getVersion", "HalvoVersion"));

    // The key's existence is tested first, so the value is read only where the key is present. A
    // major version of 0 counts as no Quorum server.
    const bool isQuorum = handler.test([&] {
        return RegistryKeyExists(registry, RegistryRoot::LocalMachine, registry_keys::kQuorum) &&
               readDword(registry, registry_keys::kQuorum, "MajorVersion") > 0;
    });
    if (isQuorum) {
        handler.step(
            [&] { v.iMajor = toInt16(readDword(registry, registry_keys::kQuorum, "MajorVersion")); });
        handler.step(
            [&] { v.iMinor = toInt16(readDword(registry, registry_keys::kQuorum, "MinorVersion")); });
        handler.step(
            [&] { v.iBuild = toInt16(readDword(registry, registry_keys::kQuorum, "BuildVersion")); });
        handler.step(
            [&] { v.iRelease = toInt16(readDword(registry, registry_keys::kQuorum, "ReleaseVersion")); });
        v.bIsQRM = true;
    } else {
        // Starting from 0 means that a value left unread is parsed as "00000000".
        std::int32_t versionNumber = 0;
        std::int32_t buildNumber = 0;
        handler.step([&] { versionNumber = readDword(registry, registry_keys::kClassic, "Version Number"); });
        handler.step([&] { buildNumber = readDword(registry, registry_keys::kClassic, "Build Number"); });
        const std::string version = hex8(versionNumber);
        const std::string build = hex8(buildNumber);
        // For example, version 0x00040002 gives major 4 and minor 2, and build 0x00051F40 gives
        // release 5 and build 8000. Only the build half is read as hexadecimal; the other three
        // are read as decimal digits.
        handler.step([&] { v.iMajor = leadingDecimal16(version.substr(0, 4)); });
        handler.step([&] { v.iMinor = leadingDecimal16(version.substr(4, 4)); });
        handler.step([&] { v.iRelease = leadingDecimal16(build.substr(0, 4)); });
        handler.step([&] { v.iBuild = hexToInt16(build.substr(4, 4)); });
    }
    // Release comes before build here: the example above reads "4.2(5.8000)".
    v.strVersion = std::to_string(v.iMajor) + "." + std::to_string(v.iMinor) + "(" +
                   std::to_string(v.iRelease) + "." + std::to_string(v.iBuild) + ")";
    return v;
}

bool bIsVersionGreaterThanOrEqualTo(const ServerVersionInfo& version, std::int16_t major, std::int16_t minor,
                                    std::int16_t release, std::int16_t build) {
    // The first part that differs decides, so 4.2(0.0) is above 4.1(9.9). Equal versions give
    // true. Release precedes build in the parameters, and both are 16-bit, so swapped arguments
    // would still compile.
    if (version.iMajor != major) return version.iMajor > major;
    if (version.iMinor != minor) return version.iMinor > minor;
    if (version.iRelease != release) return version.iRelease > release;
    return version.iBuild >= build;
}

}  // namespace pellucid
