#include "core/Files.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>
#include <vector>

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

namespace {

// Whether the deepest part of the path that is there at all is a link to nothing: what is made through it
// lands wherever the link points, yet the resolution below takes it for a part that does not exist.
bool endsInDanglingLink(const std::filesystem::path& path) {
    std::error_code code;
    for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
        const auto entry = std::filesystem::symlink_status(at, code);
        if (std::filesystem::exists(entry))
            return std::filesystem::is_symlink(entry) && !std::filesystem::exists(at, code);
        if (at == at.parent_path()) break;
    }
    return false;
}

// The path's real form: the part that exists with its links and junctions resolved, the rest as written.
// Nothing when it cannot be resolved, also when it leads through a link to nothing.
std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) {
    if (endsInDanglingLink(path)) return std::nullopt;
    std::error_code code;
#ifdef _WIN32
    // The library's canonical form does not follow links here: the system names the object opened.
    std::filesystem::path existing = std::filesystem::absolute(path, code).lexically_normal();
    if (code) return std::nullopt;
    std::vector<std::filesystem::path> rest;
    while (!std::filesystem::exists(existing, code)) {
        if (code || !existing.has_relative_path()) return std::nullopt;
        if (!existing.filename().empty()) rest.push_back(existing.filename());
        existing = existing.parent_path();
    }
    const HANDLE handle =
        CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring real(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, real.data(), static_cast<DWORD>(real.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (length == 0 || length >= real.size()) return std::nullopt;
    real.resize(length);
    std::filesystem::path result(real);
    for (auto part = rest.rbegin(); part != rest.rend(); ++part) result /= *part;
    return result;
#else
    auto result = std::filesystem::weakly_canonical(path, code);
    if (code) return std::nullopt;
    return result;
#endif
}

// Whether `inner` lies below `outer`, by whole path elements.
bool liesBelow(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto elements = [](const std::filesystem::path& path) {
        std::vector<std::filesystem::path> list;
        for (const auto& element : path.lexically_normal())
            if (!element.empty()) list.push_back(element);
        return list;
    };
    const auto in = elements(inner);
    const auto out = elements(outer);
    return in.size() > out.size() && std::equal(out.begin(), out.end(), in.begin());
}

}  // namespace

std::optional<std::filesystem::path> fileInsideFolder(const std::filesystem::path& folder,
                                                      const std::string& name) {
    // A leading separator makes a path absolute or a UNC path; a colon names a drive or a stream.
    if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
    if (name.find_first_of(std::string(":\0", 2)) != std::string::npos) return std::nullopt;

    std::filesystem::path file = folder;
    bool namesAFile = false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        file /= pathFromUtf8(part);
        namesAFile = true;
    }
    if (!namesAFile) return std::nullopt;

    // Links on the way may still lead elsewhere.
    const auto realFolder = realPath(folder);
    const auto realFile = realPath(file);
    if (!realFolder || !realFile || !liesBelow(*realFile, *realFolder)) return std::nullopt;
    return file;
}

}  // namespace pellucid
