#pragma once
// What the editor's window should show where a test reads its pixels back, worked out from the
// palette the editor draws with, so a colour change in the editor needs no change here.

#include "editor/palette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace hummerlin::test_support {

/// One opaque pixel as read back from a window.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

inline Rgb rgb(editor::Colour c) {
    const editor::Rgba v = editor::colour(c);
    return {v.r, v.g, v.b};
}

/// Each channel within `tol` of the other's, as EXPECT_RGB_NEAR checks: for waiting on a colour.
inline bool rgb_near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

/// Sum of the channels' differences.
inline int distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

/// The background gradient at the centre of logical pixel row `y` of a window `height` high.
/// The editor paints it from 8 pixels above the window to 8 below, in two linear pieces that
/// meet 45 % of the way down.
inline Rgb background_at(float y, float height = 660.0f) {
    const float top = -8.0f;
    const float bottom = height + 8.0f;
    const float split = top + 0.45f * (bottom - top);
    auto mix = [](Rgb a, Rgb b, float t) {
        auto channel = [t](int x, int z) { return static_cast<int>(std::lround(x + (z - x) * t)); };
        return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
    };
    const float c = y + 0.5f;
    if (c < split) {
        return mix(rgb(editor::Colour::BackgroundTop), rgb(editor::Colour::BackgroundSplit),
                   (c - top) / (split - top));
    }
    return mix(rgb(editor::Colour::BackgroundSplit), rgb(editor::Colour::BackgroundBottom),
               (c - split) / (bottom - split));
}

} // namespace hummerlin::test_support

#define EXPECT_RGB_NEAR(actual, expected, tol)                                                     \
    do {                                                                                           \
        const ::hummerlin::test_support::Rgb a_ = (actual);                                        \
        const ::hummerlin::test_support::Rgb e_ = (expected);                                      \
        EXPECT_NEAR(a_.r, e_.r, (tol)) << "red";                                                   \
        EXPECT_NEAR(a_.g, e_.g, (tol)) << "green";                                                 \
        EXPECT_NEAR(a_.b, e_.b, (tol)) << "blue";                                                  \
    } while (0)
