#pragma once

namespace pellucid::registry_keys {

// The installed server's keys under HKEY_LOCAL_MACHINE, spelt as the server's installers write them.
inline constexpr const char* kQuorum = "SOFTWARE\\Tavin Systems\\Tavin Halvo";  // the newer family
inline constexpr const char* kClassic = "Software\\Silver Crane\\";             // the older family's version
inline constexpr const char* kClassicPaths = "SOFTWARE\\Silver Crane\\Pathkeeper\\1.0";  // its folders

}  // namespace pellucid::registry_keys
