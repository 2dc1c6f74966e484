/*
 * Asks the operating system for the running executable's path and splits it into the folder and
 * the extension-free name that log paths are built from.
 */
#include "program/ProgramFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/Files.h"

namespace pellucid {

ProgramFile currentProgramFile() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A result that fills the buffer was cut short, so the buffer doubles (260, 520, ...)
        // until n is smaller.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::filesystem::path file(buffer);
#else
    std::error_code code;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) file = std::filesystem::current_path() / "Pellucid";
#endif
    return ProgramFile{file.parent_path(), utf8Of(file.stem())};
}

}  // namespace pellucid
