/*
 * Finds the DPI, the message font and the outer window size, asking the per-DPI functions of
 * user32 first and falling back to older calls where those are missing or fail. Each lookup is
 * kept in a static, so it happens once per function.
 */
#include "win32/Win32Metrics.h"

namespace pellucid {

namespace {
// Functions of newer Windows versions, looked up once: the program also starts where they are missing.
template <class Function>
Function user32Function(const char* name) {
    static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
                  : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

int systemDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}
}  // namespace

int windowDpi(HWND window) {
    static const auto getDpiForWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
    return systemDpi();
}

LOGFONTW messageFont(int dpi) {
    static const auto forDpi = user32Function<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // This call returns the font already sized for `dpi`; only the fallback below has to scale.
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
        return metrics.lfMessageFont;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        LOGFONTW font = metrics.lfMessageFont;
        // The older call answers at the system's DPI. A height of -12 at 96 becomes -18 for a
        // window at 144.
        font.lfHeight = MulDiv(font.lfHeight, dpi, systemDpi());
        return font;
    }
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading. 8 points at 96 DPI
    // are 10.67 pixels, rounded to -11.
    font.lfHeight = -MulDiv(8, dpi, 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
    return font;
}

SIZE outerSizeForClient(SIZE client, DWORD style, DWORD extendedStyle, bool hasMenu, int dpi) {
    static const auto adjustForDpi = user32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    // The rectangle grows outwards from the client area, so left and top turn negative: with
    // 8-pixel borders a width of 400 spans -8 to 408, which gives 416.
    RECT rect{0, 0, client.cx, client.cy};
    if (!adjustForDpi || !adjustForDpi(&rect, style, hasMenu, extendedStyle, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&rect, style, hasMenu, extendedStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace pellucid
