#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellucid {

// The registry roots the program reads; it passes only HKEY_LOCAL_MACHINE.
enum class RegistryRoot { LocalMachine };

// One key opened for reading.
class RegistryKey {
  public:
    virtual ~RegistryKey() = default;  // closes the key
    // Queries a value into a buffer of `bufferSize` bytes, as the ANSI registry function does: the data
    // exactly as returned (a string value with its terminating zero), or nothing when the value is missing
    // or its data does not fit. The stored type is not compared with anything.
    virtual std::optional<std::vector<std::uint8_t>> query(const std::string& name,
                                                           std::size_t bufferSize) const = 0;
};

// What the operating system's registry offers the program: opening a key for reading.
class Registry {
  public:
    virtual ~Registry() = default;
    // Nothing when the key is missing or cannot be opened for reading.
    virtual std::unique_ptr<RegistryKey> openForReading(RegistryRoot root, const std::string& path) const = 0;
};

// The computer's own registry: the Win32 registry on Windows; elsewhere the registry file named by
// PELLUCID_HKLM (default /etc/pellucid/hklm.reg).
std::unique_ptr<Registry> makeSystemRegistry();

// Registry value types that ReadRegistryValue accepts.
namespace registry_type {
inline constexpr std::int16_t kString = 1;  // REG_SZ
inline constexpr std::int16_t kBinary = 3;  // REG_BINARY
inline constexpr std::int16_t kDword = 4;   // REG_DWORD
}  // namespace registry_type

// A value read: text, bytes or a 32-bit signed integer, or the caller's default of any of these.
using RegistryValue = std::variant<std::string, std::vector<std::uint8_t>, std::int32_t>;

bool RegistryKeyExists(const Registry& registry, RegistryRoot root, const std::string& path);

// Reads one value of the requested type, or returns `defaultValue` when the key or value is missing or the
// data does not fit the type's buffer. Throws Failure 1001 "Unsupported value type" for any other type.
RegistryValue ReadRegistryValue(const Registry& registry, RegistryRoot root, const std::string& path,
                                const std::string& name, std::int16_t type,
                                const RegistryValue& defaultValue);

}  // namespace pellucid
