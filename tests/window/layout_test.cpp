// The window's portrait shape (no window needed).
#include <gtest/gtest.h>

#include "window/ui_layout.h"

using Window::WindowSize;

namespace {

TEST(PortraitSize, LargestNineBySixteenThatFits) {
    struct Case {
        WindowSize available, expected;
    };
    const Case cases[] = {
        {{1280, 800}, {450, 800}},    // a laptop screen: the height decides
        {{1920, 1080}, {608, 1080}},  // 607.5 wide, to the nearest pixel
        {{1280, 1024}, {576, 1024}}, {{400, 1920}, {400, 711}},  // a narrow area: the width decides
        {{3, 5}, {9, 16}},  // never below the smallest portrait size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.available.width << "x" << c.available.height);
        const WindowSize got = Window::FitPortrait(c.available);
        EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
        EXPECT_NEAR(got.width * 16.0 / got.height, 9.0, 16.0 / got.height);
    }
}

TEST(PortraitSize, AResizeKeepsTheShape) {
    struct Case {
        const char* why;
        WindowSize from, to, expected;
    };
    const WindowSize limit{1280, 800};
    const Case cases[] = {
        {"width dragged narrower", {450, 800}, {300, 780}, {300, 533}},
        {"height dragged shorter", {450, 800}, {440, 400}, {225, 400}},
        {"already 9:16", {450, 800}, {270, 480}, {270, 480}},
        {"too large for the screen", {450, 800}, {900, 810}, {450, 800}},
        {"to almost nothing", {450, 800}, {2, 2}, {9, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const WindowSize got = Window::KeepPortrait(c.from, c.to, limit);
        EXPECT_EQ(got, c.expected) << got.width << "x" << got.height;
    }
}

}  // namespace
