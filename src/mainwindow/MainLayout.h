#pragma once

#include <optional>

#include "forms/Twips.h"

namespace pellucid {

// Where the main window's controls go for a given outer window size.
struct MainLayout {
    int outerWidth = 0;  // the size the window is to have: at least the minimum
    int outerHeight = 0;
    TwipsRect label, grid, deleteButton, reviewButton, addButton, listenButton, exitButton;
};

inline constexpr int kMainMinimumWidth = 7200;
inline constexpr int kMainMinimumHeight = 3200;
inline constexpr int kMainClientWidth = 9465;
inline constexpr int kMainClientHeight = 3465;
// The designed client area in the designed frame (120 twips of borders, 690 of caption and menu bar).
inline constexpr int kMainDesignedOuterWidth = 9585;
inline constexpr int kMainDesignedOuterHeight = 4155;

// The main window's layout for its outer size (frame, caption and menu bar included); nothing while the
// window is minimized.
std::optional<MainLayout> mainWindowLayout(int outerWidth, int outerHeight, bool minimized);

}  // namespace pellucid
