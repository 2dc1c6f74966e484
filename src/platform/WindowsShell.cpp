/*
 * Builds the explorer's command line for a folder and, on Windows, starts the explorer or opens a
 * file through the shell.
 */
#include "platform/WindowsShell.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "core/Text.h"
#endif

namespace pellucid {

std::string explorerCommandLine(const std::string& folder) {
    std::size_t backslashes = 0;
    while (backslashes < folder.size() && folder[folder.size() - 1 - backslashes] == '\\') ++backslashes;
    return "explorer.exe \"" + folder + std::string(backslashes, '\\') + "\"";
}

#ifdef _WIN32
bool openInExplorer(const std::filesystem::path& folder) {
    // CreateProcessW may write into its command line, so it needs a modifiable string.
    std::wstring commandLine = toWide(explorerCommandLine(fromWide(folder.wstring())));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Closing the handles does not end the explorer; it only releases this program's references to
    // it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool shellOpen(const std::filesystem::path& file) {
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", file.c_str(), L"", L"c:\\", SW_SHOWNORMAL));
    // ShellExecuteW returns a number above 32 on success and an error code otherwise.
    return result > 32;
}
#endif

}  // namespace pellucid
