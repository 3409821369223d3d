// Painter: turns the engine's render model (main camera, shape and particle renderers) and
// its UI draw list into plain shapes on a Dear ImGui draw list. Internal to the front end.
#pragma once

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace Engine {
class Engine;
class EventSystem;
}  // namespace Engine

namespace Window {

class Painter {
public:
    // `font` may be null (ImGui's default font is used); `baseSize` is its pixel size.
    Painter(ImFont* font, float baseSize) : font_(font), fontBase_(baseSize) {}

    // Background colour of the frame: the main camera's, or a dark grey without one.
    Engine::Color ClearColor() const;
    // Every active shape renderer, far to near, and playing particle bursts, as seen by the
    // main camera whose pixel size must already match the screen.
    void DrawWorld(ImDrawList& dl, Engine::Engine& engine) const;
    // The UI model in draw order, scaled from the reference canvas by `events`; open
    // dropdown lists last. `seconds` drives the caret blink.
    void DrawUI(ImDrawList& dl, Engine::Engine& engine, const Engine::EventSystem& events,
                double seconds) const;

private:
    ImFont* font_;
    float fontBase_;
};

}  // namespace Window
