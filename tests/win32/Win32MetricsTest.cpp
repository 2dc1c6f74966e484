#include "win32/Win32Metrics.h"

#include <gtest/gtest.h>

namespace pellucid {
namespace {

// Twips to pixels at the common DPIs: to the nearest pixel, a half pixel away from zero, negatives alike.
TEST(Win32Metrics, PixelsAtRoundsToTheNearestPixel) {
    struct Case {
        int twips, dpi, pixels;
    };
    const Case cases[] = {
        // 96 dpi: 15 twips a pixel
        {0, 96, 0},
        {7, 96, 0},  // 0.47
        {8, 96, 1},  // 0.53
        {15, 96, 1},
        {22, 96, 1},  // 1.47
        {23, 96, 2},  // 1.53
        {1440, 96, 96},
        {9585, 96, 639},
        {-7, 96, 0},
        {-8, 96, -1},
        {-23, 96, -2},
        // 120 dpi: 12 twips a pixel; 6 twips is half of one
        {5, 120, 0},
        {6, 120, 1},
        {18, 120, 2},  // 1.5
        {17, 120, 1},  // 1.42
        {-6, 120, -1},
        {-18, 120, -2},
        {200, 120, 17},  // 16.67
        // 144 dpi: 10 twips a pixel
        {4, 144, 0},
        {5, 144, 1},  // 0.5
        {15, 144, 2},
        {-5, 144, -1},
        {-4, 144, 0},
        {200, 144, 20},
        // 192 dpi: 7.5 twips a pixel
        {3, 192, 0},   // 0.4
        {4, 192, 1},   // 0.53
        {11, 192, 1},  // 1.47
        {12, 192, 2},  // 1.6
        {-4, 192, -1},
        {200, 192, 27},  // 26.67
        {1440, 192, 192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelsAt(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
}

TEST(Win32Metrics, TwipsAtIsTheWayBack) {
    struct Case {
        int pixels, dpi, twips;
    };
    for (const Case& c : {Case{1, 96, 15}, Case{639, 96, 9585}, Case{1, 120, 12}, Case{1, 144, 10},
                          Case{1, 192, 8}, Case{3, 192, 23}, Case{-1, 192, -8}})
        EXPECT_EQ(twipsAt(c.pixels, c.dpi), c.twips) << c.pixels << " px at " << c.dpi;
}

}  // namespace
}  // namespace pellucid
