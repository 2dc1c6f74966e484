#pragma once

#include <filesystem>
#include <string>

namespace pellucid {

// The command line that shows a folder in the Windows file explorer. The folder is one quoted argument, so
// blanks in it cannot split it; trailing backslashes are doubled so that they do not escape the closing
// quote.
std::string explorerCommandLine(const std::string& folder);

#ifdef _WIN32
// Starts the file explorer on a folder in a normal window and does not wait for it. False when it could not
// be started.
bool openInExplorer(const std::filesystem::path& folder);
// Hands a file to the shell's "Open" (working folder c:\, normal window); does not wait for the program.
bool shellOpen(const std::filesystem::path& file);
#endif

}  // namespace pellucid
