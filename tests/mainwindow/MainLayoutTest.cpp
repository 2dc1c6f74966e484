/*
 * Compares the places mainWindowLayout works out for a given outer size with known rectangles, and
 * checks that a minimized window yields no layout.
 */
#include "mainwindow/MainLayout.h"

#include <gtest/gtest.h>

namespace pellucid {
namespace {

TEST(MainLayout, DesignedSizeGivesTheDesignedPlaces) {
    const auto l = mainWindowLayout(9585, 4155, false);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->grid, (TwipsRect{60, 420, 9375, 1755}));
    EXPECT_EQ(l->deleteButton, (TwipsRect{60, 2280, 1455, 375}));
    EXPECT_EQ(l->reviewButton, (TwipsRect{1620, 2280, 1695, 375}));
    EXPECT_EQ(l->addButton, (TwipsRect{3420, 2280, 1755, 375}));
    EXPECT_EQ(l->listenButton, (TwipsRect{5280, 2280, 1755, 375}));
    EXPECT_EQ(l->exitButton, (TwipsRect{8400, 3000, 1035, 435}));
    EXPECT_EQ(l->label, (TwipsRect{120, 120, 4935, 195}));
}

// 5000 by 1000 is raised to 7200 by 3200 before anything is placed. The grid keeps its distance
// from the outer size: 9585 - 9375 and 7200 - 6990 are both 210.
TEST(MainLayout, SmallerThanTheMinimumSnapsBack) {
    const auto l = mainWindowLayout(5000, 1000, false);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->outerWidth, 7200);
    EXPECT_EQ(l->outerHeight, 3200);
    EXPECT_EQ(l->grid, (TwipsRect{60, 420, 6990, 800}));
    EXPECT_EQ(l->deleteButton.top, 1325);
    EXPECT_EQ(l->listenButton.top, 1325);
    EXPECT_EQ(l->exitButton.left, 6015);
    EXPECT_EQ(l->exitButton.top, 2045);
}

TEST(MainLayout, MinimizedMovesNothing) { EXPECT_FALSE(mainWindowLayout(9585, 4155, true)); }

}  // namespace
}  // namespace pellucid
