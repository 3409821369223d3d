// Small colour and projection helpers shared by the painter's world and UI halves.
// Internal to the front end.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/render.h"

namespace Window::Paint {

inline ImU32 ToU32(Engine::Color c, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}
inline Engine::Color Scaled(Engine::Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
inline Engine::Color Mix(Engine::Color a, Engine::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
inline Engine::Color Times(Engine::Color a, Engine::Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
inline Engine::Color WithAlpha(Engine::Color c, float a) {
    c.a = a;
    return c;
}

// Relative luminance of a colour (sRGB channels, alpha ignored), 0 black .. 1 white.
inline float Luminance(Engine::Color c) {
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
// Contrast ratio of two colours, 1 (the same) .. 21 (black on white).
inline float Contrast(Engine::Color a, Engine::Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Screen point (origin bottom-left) -> draw-list point (origin top-left).
inline ImVec2 ToImGui(const Engine::Vector3& screen, float height) {
    return {screen.x, height - screen.y};
}

// Pixels per world unit at distance `depth` in front of the camera.
inline float PixelsPerUnit(const Engine::Camera& cam, float depth) {
    const float focal =
        cam.pixelHeight / (2 * std::tan(cam.fieldOfView * Engine::Mathf::Deg2Rad / 2));
    return depth > 1e-4f ? focal / depth : 0.0f;
}

}  // namespace Window::Paint
