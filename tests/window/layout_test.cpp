// The window's portrait shape, a slider's knob and text laid out in its box (no window
// needed).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/controls.h"
#include "window/ui_layout.h"

using Window::WindowSize;

namespace {

TEST(PortraitSize, LargestNineBySixteenThatFits) {
    struct Case {
        WindowSize available, expected;
    };
    // With 1280x800, full height gives 800 * 9 / 16 = 450 wide, which fits. With 400x1920 full
    // height would need 1080, so the width is kept and the height is 400 * 16 / 9 = 711.1, rounded
    // to 711.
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
        // One pixel of width moves this ratio by 16 / height, so the tolerance accepts a width
        // within one pixel of exact 9:16. For 608x1080 the ratio is 9.007, against a tolerance of
        // 0.015.
        EXPECT_NEAR(got.width * 16.0 / got.height, 9.0, 16.0 / got.height);
    }
}

TEST(PortraitSize, AResizeKeepsTheShape) {
    struct Case {
        const char* why;
        WindowSize from, to, expected;
    };
    const WindowSize limit{1280, 800};
    // The side that moved further from the old size sets the new one. From 450x800 to 300x780 the
    // width moved 150 and the height 20, so 300 stays and the height becomes 533. In 440x400 the
    // height moved 400, so the width becomes 225.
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

TEST(SliderKnob, StaysInsideItsRectangleAndFollowsThePointer) {
    const Engine::Rect r{100, 50, 600, 60};
    // A radius of 24 leaves the centre a travel from 124 to 676, so 0.5 lands on 400.
    const Window::SliderKnob k = Window::SliderKnobIn(r);
    EXPECT_FLOAT_EQ(k.radius, 24);
    EXPECT_FLOAT_EQ(k.CentreX(0) - k.radius, r.x) << "at 0 the knob's edge is the rectangle's";
    EXPECT_FLOAT_EQ(k.CentreX(1) + k.radius, r.x + r.width);
    EXPECT_FLOAT_EQ(k.CentreX(0.5f), 400);
    for (float v : {0.0f, 0.3f, 1.0f}) EXPECT_NEAR(k.ValueAt(k.CentreX(v)), v, 1e-5f);
    // This press is 24 left of the centre's lowest position, so the value has to be clamped
    // instead of going negative. The right edge does the same at 1.
    EXPECT_FLOAT_EQ(k.ValueAt(r.x), 0) << "the knob's outer half still means its end";
    EXPECT_FLOAT_EQ(k.ValueAt(r.x + r.width), 1);
    // A slider narrower than its knob: the knob fills it and any press is its middle.
    const Window::SliderKnob thin = Window::SliderKnobIn({0, 0, 20, 60});
    // Half the width limits the radius here, so both ends of the travel are at 10 and no ratio can
    // be taken over it. A press at 3 must still give 0 and one at 20 give 1.
    EXPECT_FLOAT_EQ(thin.radius, 10);
    EXPECT_FLOAT_EQ(thin.ValueAt(3), 0);
    EXPECT_FLOAT_EQ(thin.ValueAt(20), 1);
}

// Every byte that starts a character is half the size wide, a "W" the whole size.
float HalfEm(std::string_view s, float size) {
    float w = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and add nothing, so the two bytes of
    // "\xc3\xa9" measure 6 at size 12.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) w += c == 'W' ? size : size / 2;
    return w;
}

TEST(FitText, ShrinksToFitAndBreaksOnlyBetweenWords) {
    struct Case {
        const char* why;
        std::string text;
        float width, height, wanted;
        float size;  // expected
        std::vector<std::string> lines;
        bool fits;
    };
    // The 14.58 is 20 cut by a tenth three times. At 18 "one two" is 63 wide, over 60. At 16.2 it
    // fits, but two lines as tall as the size need 32.4, over 30. At 14.58 they need 29.16.
    const Case cases[] = {
        {"fits as asked", "Play", 100, 30, 20, 20, {"Play"}, true},
        {"too small a size is raised to the minimum", "Play", 100, 30, 5, 12, {"Play"}, true},
        {"wraps at spaces", "one two three", 60, 60, 20, 20, {"one", "two", "three"}, true},
        {"shrinks until the lines fit the height",
         "one two three",
         60,
         30,
         20,
         14.58f,
         {"one two", "three"},
         true},
        {"a dotted address stays whole",
         "at http://127.0.0.1:8080 now",
         130,
         40,
         12,
         12,
         {"at", "http://127.0.0.1:8080", "now"},
         true},
        {"an overlong word breaks between characters",
         "abcdefghij",
         30,
         100,
         12,
         12,
         {"abcde", "fghij"},
         true},
        {"never inside a multi-byte character",
         "\xc3\xa9\xc3\xa9\xc3\xa9",
         12,
         100,
         12,
         12,
         {"\xc3\xa9\xc3\xa9", "\xc3\xa9"},
         true},
        {"a box narrower than one character: one a line", "ab", 3, 100, 12, 12, {"a", "b"}, true},
        {"a wide first letter counts", "Wab cd", 21, 100, 12, 12, {"Wa", "b", "cd"}, true},
        {"line breaks are kept, empty lines too", "a\n\nb", 100, 100, 12, 12, {"a", "", "b"}, true},
        {"at the minimum and still too tall: every line is there",
         "one two three",
         30,
         12,
         20,
         12,
         {"one", "two", "three"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Window::TextLines got =
            Window::FitText(c.text, c.width, c.height, c.wanted, 12, HalfEm);
        EXPECT_NEAR(got.size, c.size, 0.01f);
        EXPECT_EQ(std::vector<std::string>(got.lines.begin(), got.lines.end()), c.lines);
        EXPECT_EQ(got.fits, c.fits);
        for (std::string_view line : got.lines) {
            // The size counts bytes, so a lone two-byte character is still measured.
            if (line.size() > 1) {  // a single character may be wider than its box
                EXPECT_LE(HalfEm(line, got.size), c.width) << line;
            }
        }
    }
}

TEST(DropdownRows, BelowTheControlOrAboveWhenTheyWouldLeaveTheCanvas) {
    struct Case {
        const char* why;
        int options;
        float y;      // the control's top; it is 100 tall, on the 1920-tall canvas
        float first;  // the first row's top; the others follow 100 apart, in order
    };
    // Ten rows need 1000. From 1000 they would end at 2100 below, past 1920, but fit exactly
    // above. From 900 they would end at 2000 below or start at -100 above, so below wins.
    const Case cases[] = {
        {"room below", 3, 200, 300},
        {"no room below: above", 3, 1700, 1400},
        {"just room above", 10, 1000, 0},
        {"room on neither side: below", 10, 900, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Engine::Dropdown d;
        d.options.resize(static_cast<std::size_t>(c.options));
        const std::vector<Engine::Rect> rows = Window::DropdownOptionRects(d, {40, c.y, 500, 100});
        // A wrong count ends the whole test here, before rows are compared by index.
        ASSERT_EQ(rows.size(), d.options.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows opened above still run downwards: with the control at 1700 they start at 1400,
            // 1500 and 1600, the last ending at the control's top.
            EXPECT_FLOAT_EQ(rows[i].y, c.first + 100 * static_cast<float>(i)) << i;
            EXPECT_FLOAT_EQ(rows[i].x, 40);
            EXPECT_FLOAT_EQ(rows[i].height, 100);
        }
    }
}

}  // namespace
