#pragma once

#include <optional>

namespace pellucid {

// A control's place and size in the client area, in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

// Where the main window's controls go for a given outer window size.
struct MainLayout {
    int outerWidth = 0;  // the size the window is to have: at least the minimum
    int outerHeight = 0;
    TwipsRect label, grid, deleteButton, reviewButton, addButton, listenButton, exitButton;
};

inline constexpr int kMainMinimumWidth = 7200;
inline constexpr int kMainMinimumHeight = 3200;

// The main window's layout for its outer size (frame, caption and menu bar included); nothing while the
// window is minimized.
std::optional<MainLayout> mainWindowLayout(int outerWidth, int outerHeight, bool minimized);

}  // namespace pellucid
