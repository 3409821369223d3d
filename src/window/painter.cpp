/*
 * Draws the UI half of the painter: each item of the event system's draw list becomes filled
 * rectangles, circles, lines and text on an ImGui draw list. DrawUI converts an item's canvas
 * rectangle to a pixel Box, then paints the background, the control parts and the object's own
 * text over one another, so the order of its blocks is the stacking order. ControlFill and InkOn
 * settle the colours, and DrawUI uses both, so a field's ink is matched to the fill really
 * painted. Text goes through one TextWriter, which keeps the current owner and the last drawn size
 * between calls. Open dropdown lists are collected on the way and painted after the loop.
 */
#include "window/painter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "window/paint_util.h"
#include "window/ui_layout.h"

namespace Window {
namespace {

using Engine::Color;
using Engine::Rect;
using namespace Paint;

// ---- UI

struct Box {
    // Pixel corners in draw-list coordinates, where y grows downwards: min is the top left, max
    // the bottom right.
    ImVec2 min, max;
    float w() const { return max.x - min.x; }
    float h() const { return max.y - min.y; }
};

// Does no flip of y: the rectangle's y is taken as its top edge, so pass it rectangles already
// converted by CanvasToScreen.
Box ToBox(const Rect& r) {
    return {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
}

// The part of the rectangle's boundary hit by the ray from its centre at angle `a`
// (radians, 0 = up, clockwise).
ImVec2 BoundaryPoint(const Box& b, float a) {
    ImVec2 c{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
    // The cosine is negated because y grows downwards, so angle 0 points up. For a 40 by 20 box at
    // angle 0, dx is 0, tx becomes FLT_MAX and ty is 10, which gives the middle of the top edge.
    float dx = std::sin(a), dy = -std::cos(a);
    float hx = b.w() / 2, hy = b.h() / 2;
    // Distances along the ray to the vertical and the horizontal edges. The nearer one is where
    // the ray leaves the box; a ray parallel to a pair of edges gets FLT_MAX, so it never divides
    // by almost zero.
    float tx = std::abs(dx) > 1e-6f ? hx / std::abs(dx) : FLT_MAX;
    float ty = std::abs(dy) > 1e-6f ? hy / std::abs(dy) : FLT_MAX;
    float t = std::min(tx, ty);
    return {c.x + dx * t, c.y + dy * t};
}

// A radial fill: the rectangle swept clockwise from 12 o'clock by `amount` of a turn.
void RadialFill(ImDrawList& dl, const Box& b, float amount, ImU32 col) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0) return;
    if (amount >= 1) {
        dl.AddRectFilled(b.min, b.max, col);
        return;
    }
    const float end = amount * 2 * Engine::Mathf::PI;
    // Angles at which the outline is cut, in rising order, because each neighbouring pair becomes
    // one triangle from the centre. For a 40 by 20 box at amount 0.5, cornerA is about 1.107 and
    // the list is 0, 1.107, 2.034, 3.142: three triangles covering the right half.
    std::vector<float> angles{0};
    // Corner angles (clockwise from up) so straight edges stay exact.
    const float cornerA = std::atan2(b.w() / 2, b.h() / 2);
    for (float corner : {cornerA, Engine::Mathf::PI - cornerA, Engine::Mathf::PI + cornerA,
                         2 * Engine::Mathf::PI - cornerA})
        if (corner < end) angles.push_back(corner);
    // A corner exactly at the end was left out by the strict comparison above, so this adds it
    // once and no empty triangle arises.
    angles.push_back(end);
    ImVec2 c{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
    // The wedges share edges: anti-aliased fringes would draw seams between them.
    const ImDrawListFlags flags = dl.Flags;
    dl.Flags &= ~ImDrawListFlags_AntiAliasedFill;
    for (std::size_t i = 0; i + 1 < angles.size(); ++i)
        dl.AddTriangleFilled(c, BoundaryPoint(b, angles[i]), BoundaryPoint(b, angles[i + 1]), col);
    // The list is shared with later drawing, so its flags must be put back or later shapes would
    // lose their smooth edges.
    dl.Flags = flags;
}

// Page dots: the current page's is a full disc, the others a small faded one.
constexpr std::string_view kDotOpen = "dot_open", kDotClosed = "dot_closed";

void DrawImage(ImDrawList& dl, const Box& b, const Engine::Image& img, Color c, float alpha) {
    ImU32 col = ToU32(c, alpha);
    // The sprite name is tested before the fill type, so a dot ignores fillAmount. In a 20 by 20
    // box the open dot has radius 10, the closed one 5.5 at 45% of the alpha.
    if (img.sprite == kDotOpen || img.sprite == kDotClosed) {
        const ImVec2 centre{(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2};
        const float r = std::min(b.w(), b.h()) / 2;
        if (img.sprite == kDotOpen)
            dl.AddCircleFilled(centre, r, col);
        else
            dl.AddCircleFilled(centre, r * 0.55f, ToU32(c, alpha * 0.45f));
        return;
    }
    if (img.type != Engine::Image::Type::Filled) {
        dl.AddRectFilled(b.min, b.max, col);
        return;
    }
    float f = std::clamp(img.fillAmount, 0.0f, 1.0f);
    switch (img.fillMethod) {
        case Engine::Image::FillMethod::Radial360:
            RadialFill(dl, b, f, col);
            break;
        case Engine::Image::FillMethod::Horizontal:
            dl.AddRectFilled(b.min, {b.min.x + b.w() * f, b.max.y}, col);
            break;
        case Engine::Image::FillMethod::Vertical:
            // Grows from the bottom edge upwards: a box 40 pixels high at 0.25 fills its lowest
            // 10.
            dl.AddRectFilled({b.min.x, b.max.y - b.h() * f}, b.max, col);
            break;
    }
}

// Writes text into boxes and optionally logs it. It borrows the draw list, font, log and owner, so
// they must outlive it. Call For before Write, since the log entry takes whichever owner was set
// last.
class TextWriter {
public:
    // A null font is resolved here, once, through ImGui::GetFont, so an ImGui context must be
    // current by then. A null log switches logging off.
    TextWriter(ImDrawList& dl, ImFont* font, std::vector<DrawnText>* log)
        : dl_(dl), font_(font ? font : ImGui::GetFont()), log_(log) {}
    // The object the following texts belong to (for the log).
    void For(const Engine::SceneObject& o) { owner_ = &o; }

    // Text laid out in the box (less `pad` on each side): `size` unless that needs more lines
    // than the box holds, then smaller, down to the smallest readable size; lines aligned,
    // the block centred vertically, nothing drawn outside the box. When even the smallest
    // size does not fit, the first lines show, or the last ones with `keepEnd` (a field
    // being typed into follows its end). Returns where a caret after the text goes.
    ImVec2 Write(const Box& b, std::string_view text, float size, Engine::TextAlignment align,
                 ImU32 col, float pad = 0, bool keepEnd = false) {
        const Box inner{{b.min.x + pad, b.min.y}, {b.max.x - pad, b.max.y}};
        // Passes begin and end pointers, since a string_view need not end in a null character.
        // FLT_MAX as the width limit keeps ImGui from cutting the line short while measuring.
        auto measure = [this](std::string_view s, float px) {
            return font_->CalcTextSizeA(px, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
        };
        TextLines laid = FitText(text, inner.w(), inner.h(), size, kMinTextPixels, measure);
        const float lineH = laid.LineHeight();
        std::size_t first = 0, count = laid.lines.size();
        if (!laid.fits) {
            count = std::max<std::size_t>(1, static_cast<std::size_t>(inner.h() / lineH));
            count = std::min(count, laid.lines.size());
            if (keepEnd) first = laid.lines.size() - count;
        }
        float y = b.min.y + (b.h() - lineH * static_cast<float>(count)) / 2;
        // Stands as the result if no line is laid out, so the caller still gets a usable position.
        ImVec2 caret{inner.min.x, y};
        // A pixel of slack: the scissor rounds the box inwards, which would shave the ink of a
        // glyph that ends on its edge.
        dl_.PushClipRect({b.min.x - 1, b.min.y - 1}, {b.max.x + 1, b.max.y + 1}, true);
        for (std::size_t i = first; i < first + count; ++i) {
            const std::string_view line = laid.lines[i];
            const float lw = measure(line, laid.size);
            float x = inner.min.x;
            // Centres in the whole box, which equals centring in the padded one because the
            // padding is the same on both sides.
            if (align == Engine::TextAlignment::Center) x = b.min.x + (b.w() - lw) / 2;
            if (align == Engine::TextAlignment::Right) x = inner.max.x - lw;
            // An empty line draws nothing but still moves y and the caret, so blank lines keep
            // their height.
            if (!line.empty())
                dl_.AddText(font_, laid.size, {x, y}, col, line.data(), line.data() + line.size());
            caret = {x + lw, y};
            y += lineH;
        }
        dl_.PopClipRect();
        lastSize_ = laid.size;
        if (log_) log_->push_back({owner_, laid.size, laid.fits});
        return caret;
    }
    // The size the last Write drew at.
    float lastSize() const { return lastSize_; }

private:
    ImDrawList& dl_;
    ImFont* font_;
    std::vector<DrawnText>* log_;
    const Engine::SceneObject* owner_ = nullptr;
    float lastSize_ = 0;
};

// Shared palette. kDark serves both as ink and for outlines, slider tracks and dropdown arrows;
// kLight is the alternative ink that InkOn weighs against it.
const Color kControlGrey{0.82f, 0.84f, 0.88f, 1};
const Color kDark{0.15f, 0.16f, 0.2f, 1};
const Color kAccent{0.25f, 0.6f, 0.95f, 1};
const Color kLight{0.96f, 0.97f, 0.98f, 1};

// A control that cannot be used is drawn greyed and faded.
Color Dimmed(Color c) {
    // Squeezes channels from 0..1 into 0.2..0.75, so white turns mid grey and black turns dark
    // grey, and cuts the alpha to 60%.
    return {c.r * 0.55f + 0.2f, c.g * 0.55f + 0.2f, c.b * 0.55f + 0.2f, c.a * 0.6f};
}

// The check box of a toggle drawn in `b`: a square at its left end.
Box CheckBox(const Box& b) {
    // The left gap equals the top gap. A toggle 200 wide and 40 high gets a square of side 32, set
    // 4 pixels in from the left and the top.
    const float side = std::min(b.h(), b.w()) * 0.8f;
    const ImVec2 mn{b.min.x + (b.h() - side) / 2, b.min.y + (b.h() - side) / 2};
    return {mn, {mn.x + side, mn.y + side}};
}

}  // namespace

FieldInk InkOn(Color fill) {
    // A tie in contrast goes to the dark ink.
    const Color text = Contrast(fill, kDark) >= Contrast(fill, kLight) ? kDark : kLight;
    // The fill's alpha is forced to 1 before mixing, so a translucent fill changes the
    // placeholder's hue without making it see-through. Over kControlGrey the placeholder's red is
    // 0.15 + 0.67 * 0.4, about 0.42.
    return {text, Mix(text, WithAlpha(fill, 1), 0.4f), text};
}

std::optional<Color> ControlFill(const Engine::SceneObject& o) {
    auto enabled = [](const auto* c) { return c && c->enabled(); };
    const auto* selectable = o.GetComponent<Engine::Selectable>();
    // An object with no enabled Selectable counts as usable, so plain images are not greyed.
    const bool usable = !enabled(selectable) || selectable->IsInteractable();
    auto dim = [&](Color c) { return usable ? c : Dimmed(c); };
    // An enabled image decides alone: when partly filled it yields nullopt even on a button, with
    // no fall back to grey. A disabled image is treated as absent.
    if (const auto* image = o.GetComponent<Engine::Image>(); enabled(image)) {
        if (image->type == Engine::Image::Type::Filled && image->fillAmount < 1)
            return std::nullopt;
        return dim(image->color);
    }
    if (enabled(o.GetComponent<Engine::Button>()) ||
        enabled(o.GetComponent<Engine::InputField>()) ||
        enabled(o.GetComponent<Engine::Dropdown>()))
        return dim(kControlGrey);
    return std::nullopt;
}

// The log is emptied first, so after the call it holds this frame's texts alone. Item rectangles
// are in canvas units; lengths taken from them, such as font sizes and knob radii, need
// multiplying by scale, while anything measured on b is already in pixels.
void Painter::DrawUI(ImDrawList& dl, Engine::Engine& engine, const Engine::EventSystem& events,
                     double seconds, std::vector<DrawnText>* drawn) const {
    (void)engine;
    const float scale = events.CanvasScale();
    if (drawn) drawn->clear();
    TextWriter writer(dl, font_, drawn);
    struct OpenList {
        const Engine::Dropdown* dropdown;
        Rect own;
        float alpha;
    };
    // Lists wait here until all items are painted, otherwise controls later in the draw order
    // would cover them. The dropdown pointers are used within this call only.
    std::vector<OpenList> openLists;

    for (const Engine::EventSystem::DrawItem& item : events.CollectDrawList()) {
        const Engine::SceneObject& o = *item.object;
        writer.For(o);
        const Box b = ToBox(events.CanvasToScreen(item.rect));
        const float alpha = item.alpha;
        // Skipping a practically invisible item also keeps its texts out of the log and its open
        // dropdown list off the screen.
        if (alpha <= 0.002f) continue;
        auto enabled = [](const auto* c) { return c && c->enabled(); };

        const auto* selectable = o.GetComponent<Engine::Selectable>();
        const bool usable = !enabled(selectable) || selectable->IsInteractable();
        const auto* toggle = o.GetComponent<Engine::Toggle>();
        const auto* slider = o.GetComponent<Engine::Slider>();
        const auto* input = o.GetComponent<Engine::InputField>();
        const auto* dropdown = o.GetComponent<Engine::Dropdown>();
        const auto* image = o.GetComponent<Engine::Image>();
        const auto* text = o.GetComponent<Engine::Text>();

        auto dim = [&](Color c) { return usable ? c : Dimmed(c); };

        // An enabled image paints itself, which covers dots and partial fills that ControlFill
        // cannot express as one colour. ControlFill has already dimmed its result, so it is not
        // dimmed again.
        if (enabled(image)) {
            DrawImage(dl, b, *image, dim(image->color), alpha);
        } else if (std::optional<Color> fill = ControlFill(o)) {
            dl.AddRectFilled(b.min, b.max, ToU32(*fill, alpha));
        }

        if (enabled(toggle)) {
            const Box box = CheckBox(b);
            const float side = box.w();
            const ImVec2 mn = box.min, mx = box.max;
            dl.AddRectFilled(mn, mx, ToU32(dim(Color::white()), alpha));
            dl.AddRect(mn, mx, ToU32(dim(kDark), alpha), 0, 0, std::max(1.0f, side * 0.06f));
            if (toggle->isOn()) {
                float inset = side * 0.22f;
                dl.AddRectFilled({mn.x + inset, mn.y + inset}, {mx.x - inset, mx.y - inset},
                                 ToU32(dim(kAccent), alpha));
            }
        }
        if (enabled(slider)) {
            // The knob stays inside the rectangle, which is where the slider takes the pointer.
            const SliderKnob knob = SliderKnobIn(item.rect);
            const float cy = (b.min.y + b.max.y) / 2;
            const float th = std::max(2.0f, b.h() * 0.25f);
            // Takes the knob's canvas offset from the rectangle's left edge, scales it and adds it
            // to the pixel edge. With the rectangle at 100, the knob at 150 and scale 2, the knob
            // sits 100 pixels right of b.min.x.
            const float fx =
                b.min.x + (knob.CentreX(slider->normalizedValue()) - item.rect.x) * scale;
            dl.AddRectFilled({b.min.x, cy - th / 2}, {b.max.x, cy + th / 2},
                             ToU32(dim(kDark), alpha), th / 2);
            dl.AddRectFilled({b.min.x, cy - th / 2}, {fx, cy + th / 2}, ToU32(dim(kAccent), alpha),
                             th / 2);
            dl.AddCircleFilled({fx, cy}, knob.radius * scale, ToU32(dim(Color::white()), alpha));
        }
        if (enabled(input)) {
            const float size = b.h() * 0.45f;
            const float pad = std::max(2.0f, b.h() * 0.2f);
            // A partly filled image has no single fill colour, so the ink is then chosen against
            // the control grey.
            const FieldInk ink = InkOn(ControlFill(o).value_or(kControlGrey));
            std::string shown = input->DisplayText();
            ImVec2 caret;
            // If both strings are empty the second branch still runs: writing nothing supplies the
            // caret height and the size used below. Typed text keeps its end in view, the
            // placeholder its beginning.
            if (shown.empty() && !input->placeholder.empty())
                caret = writer.Write(b, input->placeholder, size, Engine::TextAlignment::Left,
                                     ToU32(dim(ink.placeholder), alpha), pad);
            else
                caret = writer.Write(b, shown, size, Engine::TextAlignment::Left,
                                     ToU32(dim(ink.text), alpha), pad, true);
            if (input->isFocused) {
                dl.AddRect(b.min, b.max, ToU32(kAccent, alpha), 0, 0, 2.0f);
                // The caret returned after a placeholder would stand behind it, so it is moved
                // back to where typing starts.
                if (shown.empty()) caret.x = b.min.x + pad;
                // Leaves room for the two-pixel line inside the field's right edge when the text
                // is wider than the field.
                caret.x = std::min(caret.x, b.max.x - 3);
                // Lit for the first 0.6 of each second: drawn at 2.3 seconds, hidden at 2.7.
                if (std::fmod(seconds, 1.0) < 0.6)
                    dl.AddLine({caret.x + 1, caret.y}, {caret.x + 1, caret.y + writer.lastSize()},
                               ToU32(ink.caret, alpha), 2.0f);
            }
        }
        if (enabled(dropdown)) {
            if (!dropdown->captionText) {
                int v = dropdown->value();
                // Skips a value outside the options, which includes any value while the list is
                // empty.
                if (v >= 0 && v < static_cast<int>(dropdown->options.size()))
                    writer.Write(b, dropdown->options[v].text, b.h() * 0.45f,
                                 Engine::TextAlignment::Left, ToU32(dim(kDark), alpha),
                                 b.h() * 0.2f);
            }
            float s = b.h() * 0.18f;
            ImVec2 c{b.max.x - b.h() * 0.4f, (b.min.y + b.max.y) / 2};
            dl.AddTriangleFilled({c.x - s, c.y - s / 2}, {c.x + s, c.y - s / 2}, {c.x, c.y + s / 2},
                                 ToU32(dim(kDark), alpha));
            if (dropdown->expanded) openLists.push_back({dropdown, item.rect, alpha});
        }
        if (enabled(text) && !text->text.empty()) {
            // A copy, so fading the label leaves the component's own colour alone.
            Color c = text->color;
            // Labels inside an unusable control fade with it.
            const auto* owner =
                o.transform().parent()
                    ? o.transform().parent()->gameObject().GetComponent<Engine::Selectable>()
                    : nullptr;
            if (owner && owner->enabled() && !owner->IsInteractable()) c.a *= 0.6f;
            // A toggle's label keeps clear of its check box.
            Box room = b;
            // The cast gives null for a missing parent control or one that is not a toggle, and
            // the label then keeps its full box.
            if (const auto* t = dynamic_cast<const Engine::Toggle*>(owner); t && t->enabled()) {
                // The check box is placed from the toggle's rectangle, not the label's, so the
                // parent's rectangle is converted again here.
                const Rect own = o.transform()
                                     .parent()
                                     ->gameObject()
                                     .GetComponent<Engine::RectTransform>()
                                     ->WorldRect();
                const Box box = CheckBox(ToBox(events.CanvasToScreen(own)));
                // Moves the left edge only if the label would start too early. For a 200 by 40
                // toggle at x 0 the check box ends at 36, so the label starts no further left than
                // 40.8.
                room.min.x = std::max(room.min.x, box.max.x + box.w() * 0.15f);
            }
            if (room.w() > 0)
                writer.Write(room, text->text, text->fontSize * scale, text->alignment,
                             ToU32(c, alpha));
        }
    }

    for (const OpenList& open : openLists) {
        // The writer still names the last item of the loop, so the owner is set again for the log.
        writer.For(open.dropdown->gameObject());
        // Row i shows option i, so there must not be more rows than options. A value that matches
        // no row simply highlights none.
        std::vector<Rect> rows = DropdownOptionRects(*open.dropdown, open.own);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Box rb = ToBox(events.CanvasToScreen(rows[i]));
            bool selected = static_cast<int>(i) == open.dropdown->value();
            dl.AddRectFilled(
                rb.min, rb.max,
                ToU32(selected ? Color{0.85f, 0.92f, 1, 1} : Color::white(), open.alpha));
            dl.AddRect(rb.min, rb.max, ToU32(kControlGrey, open.alpha));
            writer.Write(rb, open.dropdown->options[i].text, rb.h() * 0.45f,
                         Engine::TextAlignment::Left, ToU32(kDark, open.alpha), rb.h() * 0.2f);
        }
    }
}

}  // namespace Window
