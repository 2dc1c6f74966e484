#pragma once

#include <windows.h>

#include "forms/Twips.h"

namespace pellucid {

// The dots per inch a window is drawn at (the system's when the system cannot say per window).
int windowDpi(HWND window);

// Lengths in twips and pixels at a DPI; MulDiv rounds to the nearest pixel.
inline int pixelsAt(int twips, int dpi) { return MulDiv(twips, dpi, kTwipsPerInch); }
inline int twipsAt(int pixels, int dpi) { return MulDiv(pixels, kTwipsPerInch, dpi); }

// The font that every control of a window uses: the system's message font at the window's DPI, or
// "MS Shell Dlg" 8 pt when the system gives none.
LOGFONTW messageFont(int dpi);

// A window's outer size for a client area, menu bar included, at a DPI.
SIZE outerSizeForClient(SIZE client, DWORD style, DWORD extendedStyle, bool hasMenu, int dpi);

}  // namespace pellucid
