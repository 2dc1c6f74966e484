#pragma once

namespace pellucid {

// Places and sizes are in twips: 1/1440 inch, 15 twips per pixel at 96 dots per inch.
struct TwipsSize {
    int width = 0;
    int height = 0;
    bool operator==(const TwipsSize&) const = default;
};

struct TwipsPoint {
    int left = 0;
    int top = 0;
    bool operator==(const TwipsPoint&) const = default;
};

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TwipsRect&) const = default;
};

inline constexpr int kTwipsPerInch = 1440;

// Pixels for a length in twips at a screen's dots per inch, rounded to the nearest pixel.
constexpr int pixelsFromTwips(int twips, int dpi = 96) {
    const long long scaled = static_cast<long long>(twips) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + kTwipsPerInch / 2) / kTwipsPerInch
                                        : -((-scaled + kTwipsPerInch / 2) / kTwipsPerInch));
}
constexpr int twipsFromPixels(int pixels, int dpi = 96) {
    return static_cast<int>(static_cast<long long>(pixels) * kTwipsPerInch / dpi);
}

}  // namespace pellucid
