// Painter: turns the engine's render model (main camera, shape and particle renderers) and
// its UI draw list into plain shapes on a Dear ImGui draw list. Internal to the front end.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

struct ImDrawList;
struct ImFont;

namespace Engine {
class Engine;
class EventSystem;
class SceneObject;
}  // namespace Engine

namespace Window {

// A text the painter drew: whose it is (a text, an input field or a dropdown), the pixel size
// it was drawn at, and whether it fitted its rectangle at that size (else it was cut to it).
struct DrawnText {
    const Engine::SceneObject* object = nullptr;
    float size = 0;
    bool fits = true;
};

class Painter {
public:
    // `font` may be null (ImGui's default font is used); `baseSize` is its pixel size.
    Painter(ImFont* font, float baseSize) : font_(font), fontBase_(baseSize) {}

    // Background colour of the frame: the main camera's, or a dark grey without one.
    Engine::Color ClearColor() const;
    // The world as the main camera (pixel size already matching the screen) sees it: every
    // active shape renderer drawn by its kind, ground first, then the turret, enemies and
    // pickups, bullets, effects and the shield, far to near within each; then playing
    // particle bursts and shield ripples; then screen overlays (the low-health pulse).
    //   "ground"            the field with a 5-unit grid
    //   "turret"            a dark disc; "turret.head" its turned top face and a barrel
    //                       along the head's facing
    //   "enemy.melee"       a round body with a point where it walks (red in the scene data)
    //   "enemy.ranged"      a diamond with a gun barrel (orange in the scene data)
    //   "bullet.tower"      a small dot with a trail; ".boosted" larger; "bullet.enemy" ringed
    //   "pickup.<Effect>"   a disc in the effect's colour (PickupColour) with its initial
    //   "fx.hit"            a flash while the object's particle burst plays
    //   "shield"            a translucent dome with a ring
    //   "screen.lowhealth"  a red vignette pulsing at its material's "_BreathFrequency"
    // Shapes of any other kind (or none) are drawn plainly by their shape and colour.
    void DrawWorld(ImDrawList& dl, Engine::Engine& engine) const;
    // The UI model in draw order, scaled from the reference canvas by `events`; open
    // dropdown lists last. `seconds` drives the caret blink. Texts are laid out inside their
    // rectangles (shrunk to fit, never below kMinTextPixels, clipped to the rectangle);
    // a slider's knob stays inside the slider's rectangle; an image whose sprite is
    // "dot_open" draws a disc, "dot_closed" a smaller faded one (page dots).
    // With `drawn`, it is filled with every text drawn, in draw order.
    void DrawUI(ImDrawList& dl, Engine::Engine& engine, const Engine::EventSystem& events,
                double seconds, std::vector<DrawnText>* drawn = nullptr) const;

private:
    ImFont* font_;
    float fontBase_;
};

// The fill colour a UI object's rectangle is drawn in (before its canvas-group alpha): its
// image's colour, or a light grey behind a button, input field or dropdown without one,
// greyed and faded while the control cannot be used. nullopt when the rectangle is not
// filled in one colour (no background, or a partly filled image).
std::optional<Engine::Color> ControlFill(const Engine::SceneObject& object);

// The colours an input field draws its text in over its fill: typed text and caret in
// whichever of a near-black and a near-white stands out more from the fill, the placeholder
// between that and the fill (readable, and plainly not typed text).
struct FieldInk {
    Engine::Color text, placeholder, caret;
};
FieldInk InkOn(Engine::Color fill);

// The colour of a pickup of the named powerup effect ("DamageBuff" red, "FirerateBuff"
// yellow, "HealthBuff" green, "CooldownReductionBuff" blue, "SplitShotBuff" violet, the
// timers' hues; any other name a steady hue of its own).
Engine::Color PickupColour(std::string_view effect);

// Strength (0..1) of the low-health pulse at `seconds` for a breathing frequency in Hz: 0 when
// the frequency is 0, else between 0.25 and 1, strongest once per period.
float LowHealthPulse(float frequency, float seconds);

}  // namespace Window
