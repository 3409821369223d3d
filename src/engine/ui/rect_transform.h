// RectTransform: the rectangle of a UI object inside its parent's rectangle.
// Canvas coordinates: origin at the top-left of the canvas, x to the right, y downwards,
// in reference units (a portrait canvas is 1080 x 1920). Anchors and pivot are fractions
// of the parent rectangle / own size, (0,0) = top-left.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace Engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};  // offset of the pivot from the anchor reference point
    Vector2 sizeDelta{100, 100};  // size beyond the anchor rectangle

    // Fills the parent: anchors at the corners, no offset.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }
    // A fixed-size box centred at (x, y) of the parent, measured from its top-left.
    void Place(float x, float y, float w, float h) {
        anchorMin = anchorMax = {0, 0};
        pivot = {0.5f, 0.5f};
        anchoredPosition = {x, y};
        sizeDelta = {w, h};
    }
    // The rectangle in canvas coordinates (the transform's local position adds an offset,
    // which is what tweens of a UI element's local position move).
    Rect WorldRect() const;
};

}  // namespace Engine
