/*
 * Works out where dropdown rows and slider knobs lie, how text is broken and shrunk to fit a box,
 * and which portrait size a window takes. The functions keep no state, so drawing and input get
 * the same geometry from the same arguments. FitText has BreakLines lay out the text again at each
 * size it tries, and BreakLines passes each paragraph to BreakParagraph.
 */
#include "window/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ui/controls.h"

namespace Window {

std::vector<Engine::Rect> DropdownOptionRects(const Engine::Dropdown& dropdown,
                                              const Engine::Rect& own) {
    std::vector<Engine::Rect> rows;
    const float h = own.height;
    const float total = h * static_cast<float>(dropdown.options.size());
    // Rows go above only if they overflow below and fit above; with room on neither side they go
    // below. Three rows of height 40 above a dropdown at y 500 start at 380, 420 and 460, so the
    // first option stays on top.
    const bool upwards =
        own.y + own.height + total > Engine::Canvas::kReferenceHeight && own.y - total >= 0;
    for (std::size_t i = 0; i < dropdown.options.size(); ++i) {
        float y = upwards ? own.y - total + h * static_cast<float>(i)
                          : own.y + own.height + h * static_cast<float>(i);
        rows.push_back({own.x, y, own.width, h});
    }
    return rows;
}

SliderKnob SliderKnobIn(const Engine::Rect& own) {
    SliderKnob k;
    // The half-width cap keeps travelMin from passing travelMax on a narrow slider. A 100 x 20
    // slider at x 0 gets radius 8 and travel from 8 to 92; a 10 x 40 one gets radius 5 and no
    // travel.
    k.radius = std::max(0.0f, std::min(own.height * 0.4f, own.width / 2));
    k.travelMin = own.x + k.radius;
    k.travelMax = own.x + own.width - k.radius;
    return k;
}

float SliderKnob::CentreX(float normalized) const {
    return travelMin + (travelMax - travelMin) * std::clamp(normalized, 0.0f, 1.0f);
}

float SliderKnob::ValueAt(float x) const {
    const float span = travelMax - travelMin;
    // Without travel there is nothing to divide by, so the slider acts as a switch: 1 from the
    // knob's centre rightwards, 0 to its left.
    if (span <= 0) return x >= travelMax ? 1.0f : 0.0f;
    return std::clamp((x - travelMin) / span, 0.0f, 1.0f);
}

namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character, so a line must not be cut in front of
// one.
bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Breaks one paragraph (no line breaks) into lines no wider than `width`, appending them.
void BreakParagraph(std::string_view p, float width, float size, const MeasureText& measure,
                    std::vector<std::string_view>& out) {
    auto fits = [&](std::string_view s) { return measure(s, size) <= width; };
    while (!p.empty()) {
        if (fits(p)) {
            out.push_back(p);
            return;
        }
        // The longest run of whole words that fits.
        std::size_t cut = std::string_view::npos;
        for (std::size_t sp = p.find(' '); sp != std::string_view::npos; sp = p.find(' ', sp + 1)) {
            // A cut at 0 would produce an empty line and take nothing from the text.
            if (sp == 0) continue;
            if (!fits(p.substr(0, sp))) break;
            cut = sp;
        }
        std::size_t next;
        if (cut != std::string_view::npos) {
            next = cut;
        } else {
            // The first word alone is wider than the box: as many characters as fit (one at
            // least).
            std::size_t end = 1;
            while (end < p.size() && Continuation(p[end])) ++end;
            // The first character is accepted even if it is too wide, so each pass shortens `p`
            // and the outer loop ends.
            cut = end;
            while (end < p.size() && p[end] != ' ') {
                std::size_t step = end + 1;
                while (step < p.size() && Continuation(p[step])) ++step;
                if (!fits(p.substr(0, step))) break;
                cut = end = step;
            }
            next = cut;
        }
        out.push_back(p.substr(0, cut));
        p.remove_prefix(next);
        while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    }
}

// "a\n\nb" gives three lines, the middle one empty, and an empty text gives one empty line. The
// lines are views, so the text's storage must outlive them.
std::vector<std::string_view> BreakLines(std::string_view text, float width, float size,
                                         const MeasureText& measure) {
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t nl = text.find('\n');
        const std::string_view paragraph = text.substr(0, nl);
        const std::size_t before = lines.size();
        BreakParagraph(paragraph, width, size, measure, lines);
        if (lines.size() == before) lines.push_back(paragraph);  // an empty line keeps its place
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace

// Wanted 20 with minimum 12 tries 20, 18, 16.2, 14.58, 13.12 and then exactly 12. Each size needs
// new line breaks, since smaller text puts more words on a line.
TextLines FitText(std::string_view text, float width, float height, float wanted, float minimum,
                  const MeasureText& measure) {
    TextLines out;
    out.size = std::max(wanted, minimum);
    for (;;) {
        out.lines = BreakLines(text, std::max(1.0f, width), out.size, measure);
        const float tall = out.LineHeight() * static_cast<float>(out.lines.size());
        if (tall <= height + 0.5f) return out;
        if (out.size <= minimum) break;
        out.size = std::max(minimum, out.size * 0.9f);
    }
    out.fits = false;
    return out;
}

// For 1920 x 1080 the width would allow a height of 3413, so 1080 decides and the width is 607.5,
// rounded to 608. The product is taken in long long so that a large width cannot overflow int.
WindowSize FitPortrait(WindowSize available) {
    const long long byWidth =
        static_cast<long long>(available.width) * kAspectHeight / kAspectWidth;
    const int height = static_cast<int>(
        std::max<long long>(kAspectHeight, std::min<long long>(available.height, byWidth)));
    const int width = static_cast<int>(std::lround(height * double(kAspectWidth) / kAspectHeight));
    return {std::max(kAspectWidth, std::min(width, std::max(available.width, kAspectWidth))),
            height};
}

// From 450 x 800 to 540 x 810 the width changed by 20% and the height by about 1%, so the width
// leads and gives 540 x 960. A tie goes to the width, and an old length of 0 counts as a full
// change.
WindowSize KeepPortrait(WindowSize from, WindowSize to, WindowSize limit) {
    auto change = [](int before, int after) {
        return before > 0 ? std::abs(after - before) / static_cast<double>(before) : 1.0;
    };
    WindowSize out;
    if (change(from.width, to.width) >= change(from.height, to.height)) {
        out.width = std::max(kAspectWidth, to.width);
        out.height =
            static_cast<int>(std::lround(out.width * double(kAspectHeight) / kAspectWidth));
    } else {
        out.height = std::max(kAspectHeight, to.height);
        out.width =
            static_cast<int>(std::lround(out.height * double(kAspectWidth) / kAspectHeight));
    }
    if (out.width > limit.width || out.height > limit.height) out = FitPortrait(limit);
    return out;
}

}  // namespace Window
