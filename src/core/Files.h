#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/DateTime.h"

namespace pellucid {

// Paths hold UTF-8 text in the core; these convert without going through the ANSI code page.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8Of(const std::filesystem::path& path);

// The file's last-modified time on the local clock. Throws Failure when it cannot be read.
DateTime lastModifiedLocal(const std::filesystem::path& path);
// Sets a file's last-modified time from a local time.
void setLastModifiedLocal(const std::filesystem::path& path, const DateTime& local);
// Deletes a file, also when it is read-only. Throws Failure when it cannot.
void deleteFileForced(const std::filesystem::path& path);
// Copies a file over an existing one of the same name. Throws Failure when it cannot.
void copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The file `name` in `folder`, when the name stays inside the folder. The name is relative to the folder and
// may lead through sub-folders, written with either system's separator ("2024\\greeting.wav"). Nothing comes
// back for a name that leads elsewhere or names no file: empty, absolute, on a drive or a UNC path, with a
// colon (a drive or a stream: no Windows file name holds one), with a ".." step, naming the folder itself,
// or whose real path (links and junctions followed, as far as they exist) lies outside the folder's real
// path. Names read from a database must not lead anywhere else.
std::optional<std::filesystem::path> fileInsideFolder(const std::filesystem::path& folder,
                                                      const std::string& name);

// The separator the system writes between folders of a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace pellucid
