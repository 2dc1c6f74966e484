#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryAPI.h"

namespace pellucid {

// HKEY_LOCAL_MACHINE as written in a registry file in the .reg export format: "Windows Registry Editor
// Version 5.00" (UTF-16LE with byte-order mark, or UTF-8) or "REGEDIT4" (UTF-8). It is the registry of
// systems that have none, and of tests. Keys and value names compare without regard to ASCII case; a key
// exists when the file lists it or a key below it. Values keep their stored type and bytes, and a query
// returns what the ANSI registry function would (string types in the system's ANSI code page, with their
// terminating zero), so buffer sizes and reading a value as another type work out as in the real registry.
class RegistryFile final : public Registry {
  public:
    // A missing or unreadable file gives a registry without keys.
    static RegistryFile load(const std::filesystem::path& file);
    static RegistryFile parse(std::string_view fileBytes);

    std::unique_ptr<RegistryKey> openForReading(RegistryRoot root, const std::string& path) const override;

    // Lines that were not understood and left out, as "line N: reason"; empty for a well-formed file.
    const std::vector<std::string>& problems() const { return problems_; }

    struct Value {
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;  // as the ANSI registry function returns it
    };
    using Values = std::map<std::string, Value>;  // by lower-case name; "" is the key's default value

  private:
    class Parser;

    std::map<std::string, Values> keys_;  // by lower-case path below the root, components joined by '\'
    std::vector<std::string> problems_;
};

}  // namespace pellucid
