#pragma once

#include <string>

namespace pellucid {

class Program;

// The server's install folder: the newer family's with a separator appended, the older family's as stored.
// Empty when nothing was found.
std::string strGetInstallPath(Program& program);
// The server's stream-files folder, ending in a separator, or empty text.
std::string strGetStreamFilesPath(Program& program);
// One named value of the server's configuration, or empty text.
std::string strPullConfigurationString(Program& program, const std::string& fullName);

inline constexpr const char* kStreamFileLocation = "System.SystemSetup.DirectoryDatabase.StreamFileLocation";

}  // namespace pellucid
