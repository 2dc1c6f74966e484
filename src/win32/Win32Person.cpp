/*
 * Carries out the program's requests to the person with system dialogs, turning its text to wide
 * strings on the way in and a chosen path back on the way out. The wait pointer is one flag shared
 * by the whole program.
 */
#include "win32/Win32Person.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <vector>

#include "core/Text.h"
#include "win32/Win32MessageLoop.h"

namespace pellucid {

namespace {
bool waitPointer = false;

int box(const std::string& text, UINT buttons) {
    return MessageBoxW(GetActiveWindow(), toWide(text).c_str(), L"Pellucid", buttons);
}

// The dialog's filter: the one pattern, shown as itself, and nothing else; none lists every file.
std::wstring filterOf(const std::string& pattern) {
    const std::wstring wide = toWide(pattern.empty() ? "*.*" : pattern);
    // The dialog reads pairs of label and pattern up to an empty string, so "*.txt" becomes
    // "*.txt", null, "*.txt", null, null.
    return wide + L'\0' + wide + L'\0' + L'\0';
}
}  // namespace

bool isWaitPointerOn() { return waitPointer; }

void Win32Person::showMessage(const std::string& text) { box(text, MB_OK); }

bool Win32Person::askYesNo(const std::string& text) { return box(text, MB_YESNO) == IDYES; }

std::string Win32Person::chooseFileToOpen(const OpenFileRequest& request) {
    // The buffer goes both ways: it offers the starting name and receives the chosen path. A
    // longer starting name is cut to 32767 characters and its terminator.
    std::vector<wchar_t> file(32768, L'\0');
    const std::wstring start = toWide(request.fileName);
    lstrcpynW(file.data(), start.c_str(), static_cast<int>(file.size()));
    // The dialog structure holds only pointers, so these strings have to live until
    // GetOpenFileNameW returns.
    const std::wstring filter = filterOf(request.filter);
    const std::wstring title = toWide(request.title);
    const std::wstring folder = toWide(request.initialFolder);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog)) return "";  // cancelled, or the dialog could not open
    return fromWide(file.data());
}

void Win32Person::letEventsRun() { runPendingMessages(); }

void Win32Person::setWaitPointer(bool on) {
    waitPointer = on;
    // This changes the pointer at once; the flag lets windows keep the shape when the mouse next
    // moves and they are asked for a cursor.
    SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(on ? IDC_WAIT : IDC_ARROW)));
}

}  // namespace pellucid
