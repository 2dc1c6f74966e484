#include "mainwindow/MainLayout.h"

#include <algorithm>

namespace pellucid {

std::optional<MainLayout> mainWindowLayout(int outerWidth, int outerHeight, bool minimized) {
    if (minimized) return std::nullopt;
    MainLayout l;
    l.outerWidth = std::max(outerWidth, kMainMinimumWidth);
    l.outerHeight = std::max(outerHeight, kMainMinimumHeight);
    const int w = l.outerWidth;
    const int h = l.outerHeight;
    // The label and the row buttons keep their left edges; the grid grows, the buttons follow the bottom.
    l.label = {120, 120, 4935, 195};
    l.grid = {60, 420, w - 210, h - 2400};
    const int rowTop = h - 1875;
    l.deleteButton = {60, rowTop, 1455, 375};
    l.reviewButton = {1620, rowTop, 1695, 375};
    l.addButton = {3420, rowTop, 1755, 375};
    l.listenButton = {5280, rowTop, 1755, 375};
    l.exitButton = {w - 1185, h - 1155, 1035, 435};
    return l;
}

}  // namespace pellucid
