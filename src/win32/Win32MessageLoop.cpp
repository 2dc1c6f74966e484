/*
 * Pumps the thread's window messages in three ways: until the queue is empty, until a flag turns
 * true, or until the quit message. All three pass what they take to dispatchWindowMessage.
 */
#include "win32/Win32MessageLoop.h"

namespace pellucid {

namespace {
constexpr const wchar_t* kFormWindowMark = L"Pellucid.FormWindow";
}

void markFormWindow(HWND window) { SetPropW(window, kFormWindowMark, reinterpret_cast<HANDLE>(1)); }

bool isFormWindow(HWND window) { return window && GetPropW(window, kFormWindowMark) != nullptr; }

void dispatchWindowMessage(MSG& message) {
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    // A nonzero answer means the dialog manager has already processed the message, so going on to
    // dispatch it would deliver it twice.
    if (isFormWindow(root) && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool runPendingMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        dispatchWindowMessage(message);
    }
    return true;
}

void runMessagesUntil(const bool& done) {
    MSG message;
    // The flag is read only between messages: GetMessageW sleeps on an empty queue, so a change is
    // noticed once the next message has been handled.
    while (!done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (got < 0) return;
        dispatchWindowMessage(message);
    }
}

int runMessageLoop() {
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) dispatchWindowMessage(message);
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

}  // namespace pellucid
