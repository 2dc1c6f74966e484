#include "core/Files.h"

#include <chrono>
#include <ctime>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/Failure.h"

namespace pellucid {

namespace {
[[noreturn]] void fail(const std::error_code& code) { throw Failure(code.value(), code.message()); }
}  // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

DateTime lastModifiedLocal(const std::filesystem::path& path) {
    std::error_code code;
    const auto fileTime = std::filesystem::last_write_time(path, code);
    if (code) fail(code);
    const auto systemTime = std::chrono::file_clock::to_sys(fileTime);
    return localTimeOf(std::chrono::system_clock::to_time_t(systemTime));
}

void setLastModifiedLocal(const std::filesystem::path& path, const DateTime& local) {
    std::tm tm = toTm(local);
    const std::time_t t = std::mktime(&tm);
    const auto fileTime = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(t));
    std::error_code code;
    std::filesystem::last_write_time(path, fileTime, code);
    if (code) fail(code);
}

void deleteFileForced(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
#endif
    std::error_code code;
    if (!std::filesystem::remove(path, code) && !code)
        code = std::make_error_code(std::errc::no_such_file_or_directory);
    if (code) fail(code);
}

void copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    // The system's own copy: the mingw library's copy_file refuses to replace an existing file.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        fail(std::error_code(static_cast<int>(GetLastError()), std::system_category()));
#else
    std::error_code code;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, code);
    if (code) fail(code);
#endif
}

std::optional<std::filesystem::path> fileInsideFolder(const std::filesystem::path& folder,
                                                      const std::string& name) {
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (name.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return std::nullopt;
    return folder / pathFromUtf8(name);
}

}  // namespace pellucid
