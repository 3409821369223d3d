// Pointer hits on the UI model: which control lies under a screen point, and whether a
// finger is over a UI control (so gameplay ignores touches meant for buttons).
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

class Engine;
class SceneObject;
class Selectable;

class EventSystem {
public:
    explicit EventSystem(Engine& engine) : engine_(engine) {}

    // Size of the screen in pixels; the canvas is scaled to fit it (portrait, letterboxed).
    void SetScreenSize(float width, float height) {
        screenW_ = width;
        screenH_ = height;
    }
    Vector2 screenSize() const { return {screenW_, screenH_}; }
    // Screen pixels (origin bottom-left, as touch positions are) -> canvas units.
    Vector2 ScreenToCanvas(Vector2 screen) const;
    // Canvas units -> screen pixels (origin top-left).
    Rect CanvasToScreen(const Rect& r) const;
    float CanvasScale() const;

    // The topmost raycast-target object under a canvas point (active canvases only), or null.
    SceneObject* RaycastCanvas(Vector2 canvasPoint) const;
    // True when the screen point lies over a UI object that catches hits.
    bool IsPointerOverUI(Vector2 screenPoint) const;
    // True when the given finger (or the mouse, -1) is currently over a UI control.
    bool IsPointerOverGameObject(int fingerId = -1) const;
    // A click at a canvas point: clicks the first usable control under it. Returns it.
    Selectable* ClickAt(Vector2 canvasPoint);

    // Everything under active canvases in draw order (lowest first) with its rectangle.
    struct DrawItem {
        SceneObject* object;
        Rect rect;
        float alpha;
        int order;
    };
    std::vector<DrawItem> CollectDrawList() const;

private:
    Engine& engine_;
    float screenW_ = 1080, screenH_ = 1920;
};

}  // namespace Engine
