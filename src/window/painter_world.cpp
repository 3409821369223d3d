// The world half of the painter: every shape renderer drawn by its kind, seen from the main
// camera (whose shake offset is already in its projection), then particle bursts and shield
// ripples, then screen overlays (the low-health pulse).
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "window/paint_util.h"
#include "window/painter.h"

namespace Window {

using namespace Paint;
using Engine::Color;
using Engine::Vector3;

namespace {

constexpr float kPi = Engine::Mathf::PI;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Drawing layers, lowest first; inside a layer the farthest shape first.
// Segments for a world circle of `radius` pixels. The many small ones (enemies, bullets,
// effects) stay within about a pixel of the true circle, as round as the eye sees at that size
// with a third of the triangles of ImGui's finer default (each costs a software rasteriser its
// set-up); the few large ones keep the default (0).
int Segments(float radius) {
    if (radius > 24) return 0;
    if (radius <= 1.5f) return 6;
    const float step = std::acos(1.0f - 1.0f / radius);
    return std::clamp(static_cast<int>(std::ceil(3.14159265f / step)), 6, 24);
}

int LayerOf(std::string_view kind) {
    if (kind == "ground") return 0;
    if (StartsWith(kind, "bullet")) return 2;
    if (StartsWith(kind, "fx.")) return 3;
    if (kind == "shield") return 4;
    return 1;
}

struct WorldShape {
    int layer;
    float depth;
    const Engine::ShapeRenderer* renderer;
};

// The renderer's colour, pulsing when its material carries a breathing frequency.
Color ShapeColour(const Engine::ShapeRenderer& r, float seconds) {
    Color c = r.color;
    if (r.material) {
        c = Times(c, r.material->color);
        if (r.material->HasFloat("_BreathFrequency")) {
            float f = r.material->GetFloat("_BreathFrequency");
            if (f > 0) {
                float k = 0.5f + 0.5f * std::sin(2 * kPi * f * seconds);
                Color lit = Mix(c, Color{1, 1, 1, c.a}, 0.45f * k);
                c = Scaled(lit, 0.7f + 0.3f * k);
                c.a = lit.a;
            }
        }
    }
    return c;
}

// One shape renderer's view: projection helpers around its pose.
struct View {
    const Engine::Camera& cam;
    const Engine::ShapeRenderer& r;
    Vector3 pos;
    Engine::Quaternion rot;
    Vector3 size;
    float h;

    View(const Engine::Camera& c, const Engine::ShapeRenderer& sr)
        : cam(c),
          r(sr),
          pos(sr.transform().position()),
          rot(sr.transform().rotation()),
          size(Vector3::Scale(sr.size, sr.transform().lossyScale())),
          h(c.pixelHeight) {}

    bool Visible(const Vector3& world) const {
        return cam.WorldToScreenPoint(world).z > cam.nearClipPlane;
    }
    ImVec2 At(const Vector3& world) const { return ToImGui(cam.WorldToScreenPoint(world), h); }
    // World length -> pixels at the object's depth.
    float Px(float units) const {
        return units * PixelsPerUnit(cam, cam.WorldToScreenPoint(pos).z);
    }
    // The object's facing flattened onto the ground, as a unit vector (forward when flat).
    Vector3 Facing() const {
        Vector3 f = rot * Vector3{0, 0, 1};
        f.y = 0;
        float len = std::sqrt(f.x * f.x + f.z * f.z);
        return len > 1e-5f ? Vector3{f.x / len, 0, f.z / len} : Vector3{0, 0, 1};
    }
};

// The top face of a box (or a plane) turned with its object.
void TopQuad(ImDrawList& dl, const View& v, float y, ImU32 fill, ImU32 edge, float edgeWidth) {
    const float hx = v.size.x / 2, hz = v.size.z / 2;
    const Vector3 corners[4] = {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}};
    ImVec2 p[4];
    for (int i = 0; i < 4; ++i) {
        Vector3 w = v.pos + v.rot * corners[i];
        if (!v.Visible(w)) return;
        p[i] = v.At(w);
    }
    dl.AddQuadFilled(p[0], p[1], p[2], p[3], fill);
    if (edgeWidth > 0) dl.AddQuad(p[0], p[1], p[2], p[3], edge, edgeWidth);
}

// Shapes without a kind: the plain look of their shape.
void DrawPlain(ImDrawList& dl, const View& v, Color c) {
    const ImU32 fill = ToU32(c);
    const ImU32 edge = ToU32(Scaled(c, 0.55f));
    switch (v.r.shape) {
        case Engine::Shape::Plane:
            TopQuad(dl, v, 0, fill, edge, 1.5f);
            return;
        case Engine::Shape::Box:
            TopQuad(dl, v, v.size.y / 2, fill, edge, 1.5f);
            return;
        case Engine::Shape::Sphere:
        case Engine::Shape::Capsule:
        case Engine::Shape::Cylinder: {
            const bool sphere = v.r.shape == Engine::Shape::Sphere;
            Vector3 top = v.pos + Vector3{0, sphere ? 0 : v.size.y / 2, 0};
            Vector3 s = v.cam.WorldToScreenPoint(top);
            if (s.z <= v.cam.nearClipPlane) return;
            float radius = std::max(1.0f, v.size.x / 2 * PixelsPerUnit(v.cam, s.z));
            ImVec2 centre = ToImGui(s, v.h);
            dl.AddCircleFilled(centre, radius, fill, Segments(radius));
            dl.AddCircle(centre, radius, edge, Segments(radius), sphere ? 1.0f : 2.5f);
            if (!sphere) {
                // A short mark along the object's forward axis shows where it faces.
                Vector3 f = top + v.rot * Vector3{0, 0, v.size.x / 2};
                if (v.Visible(f)) dl.AddLine(centre, v.At(f), edge, 2.0f);
            }
            return;
        }
    }
}

void DrawGround(ImDrawList& dl, const View& v, Color c) {
    TopQuad(dl, v, 0, ToU32(c), ToU32(Scaled(c, 0.6f)), 2.0f);
    // A faint grid every 5 units shows the field's scale and the camera's shake.
    const ImU32 line = ToU32(Scaled(c, 0.85f));
    const float hx = v.size.x / 2, hz = v.size.z / 2;
    constexpr float kStep = 5;
    for (float x = -hx + kStep; x < hx - 0.01f; x += kStep) {
        Vector3 a = v.pos + v.rot * Vector3{x, 0, -hz}, b = v.pos + v.rot * Vector3{x, 0, hz};
        if (v.Visible(a) && v.Visible(b)) dl.AddLine(v.At(a), v.At(b), line, 1.0f);
    }
    for (float z = -hz + kStep; z < hz - 0.01f; z += kStep) {
        Vector3 a = v.pos + v.rot * Vector3{-hx, 0, z}, b = v.pos + v.rot * Vector3{hx, 0, z};
        if (v.Visible(a) && v.Visible(b)) dl.AddLine(v.At(a), v.At(b), line, 1.0f);
    }
}

void DrawTurretBase(ImDrawList& dl, const View& v, Color c) {
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(2.0f, v.Px(v.size.x / 2));
    dl.AddCircleFilled(centre, radius, ToU32(Scaled(c, 0.8f)), Segments(radius));
    dl.AddCircle(centre, radius, ToU32(Scaled(c, 0.4f)), Segments(radius),
                 std::max(1.5f, radius * 0.12f));
}

// The turret head: its turned top face and a barrel along its facing, out past the front.
void DrawTurretHead(ImDrawList& dl, const View& v, Color c) {
    const Color dark = Scaled(c, 0.35f);
    TopQuad(dl, v, v.size.y / 2, ToU32(c), ToU32(dark), 2.0f);
    Vector3 f = v.Facing();
    Vector3 top = v.pos + Vector3{0, v.size.y / 2, 0};
    Vector3 muzzle = top + f * (v.size.z / 2 + 0.9f);
    if (!v.Visible(top) || !v.Visible(muzzle)) return;
    float width = std::max(3.0f, v.Px(0.35f));
    dl.AddLine(v.At(top), v.At(muzzle), ToU32(dark), width);
    dl.AddCircleFilled(v.At(muzzle), width * 0.7f, ToU32(dark), Segments(width * 0.7f));
}

void DrawEnemy(ImDrawList& dl, const View& v, Color c, bool ranged) {
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(3.0f, v.Px(v.size.x / 2));
    Vector3 f = v.Facing();
    ImVec2 dir = v.At(v.pos + f);
    float dx = dir.x - centre.x, dy = dir.y - centre.y;
    float len = std::max(1e-3f, std::sqrt(dx * dx + dy * dy));
    dx /= len;
    dy /= len;
    const ImU32 fill = ToU32(c), edge = ToU32(Scaled(c, 0.35f));
    const float edgeW = std::max(1.5f, radius * 0.18f);
    if (!ranged) {
        // Melee: a round body with a blade-like point towards where it walks.
        ImVec2 tip{centre.x + dx * radius * 1.7f, centre.y + dy * radius * 1.7f};
        ImVec2 l{centre.x - dy * radius * 0.7f, centre.y + dx * radius * 0.7f};
        ImVec2 r{centre.x + dy * radius * 0.7f, centre.y - dx * radius * 0.7f};
        dl.AddTriangleFilled(l, tip, r, edge);
        dl.AddCircleFilled(centre, radius, fill, Segments(radius));
        dl.AddCircle(centre, radius, edge, Segments(radius), edgeW);
    } else {
        // Ranged: a diamond with a gun barrel along its facing.
        ImVec2 front{centre.x + dx * radius * 1.25f, centre.y + dy * radius * 1.25f};
        ImVec2 back{centre.x - dx * radius * 1.25f, centre.y - dy * radius * 1.25f};
        ImVec2 l{centre.x - dy * radius * 1.25f, centre.y + dx * radius * 1.25f};
        ImVec2 r{centre.x + dy * radius * 1.25f, centre.y - dx * radius * 1.25f};
        dl.AddQuadFilled(front, l, back, r, fill);
        dl.AddQuad(front, l, back, r, edge, edgeW);
        ImVec2 muzzle{centre.x + dx * radius * 2.0f, centre.y + dy * radius * 2.0f};
        dl.AddLine(centre, muzzle, edge, std::max(2.0f, radius * 0.35f));
        dl.AddCircleFilled(centre, radius * 0.35f, edge, Segments(radius * 0.35f));
    }
}

void DrawBullet(ImDrawList& dl, const View& v, Color c, float scale, bool hostile) {
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(2.5f, v.Px(v.size.x / 2) * scale);
    // A short trail behind it shows its flight.
    Vector3 back = v.pos - (v.rot * Vector3{0, 0, 1}) * 1.2f;
    if (v.Visible(back)) dl.AddLine(v.At(back), centre, ToU32(c, 0.45f), radius * 1.2f);
    dl.AddCircleFilled(centre, radius, ToU32(c), Segments(radius));
    if (hostile)
        dl.AddCircle(centre, radius + 1.5f, ToU32(Color{1, 1, 1, 0.9f}), Segments(radius + 1.5f),
                     1.5f);
}

void DrawPickup(ImDrawList& dl, const View& v, std::string_view effect, float seconds,
                ImFont* font) {
    const Color c = PickupColour(effect);
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(5.0f, v.Px(v.size.x / 2)) * (1 + 0.08f * std::sin(6 * seconds));
    dl.AddCircleFilled(centre, radius, ToU32(c), Segments(radius));
    dl.AddCircle(centre, radius, ToU32(Color::white()), Segments(radius),
                 std::max(2.0f, radius * 0.18f));
    if (!effect.empty() && font) {
        const char letter[2] = {effect[0], 0};
        float size = radius * 1.3f;
        ImVec2 ext = font->CalcTextSizeA(size, FLT_MAX, 0, letter);
        dl.AddText(font, size, {centre.x - ext.x / 2, centre.y - ext.y / 2},
                   ToU32(Color{0.1f, 0.1f, 0.12f, 1}), letter);
    }
}

// A hit flash while the effect's burst plays (the burst itself draws its own dots).
void DrawHitFlash(ImDrawList& dl, const View& v, double now) {
    const auto* p = v.r.gameObject().GetComponent<Engine::ParticleRenderer>();
    if (!p || !p->isPlaying()) return;
    float progress = std::clamp(
        static_cast<float>((now - p->startedAt()) / std::max(p->duration, 1e-3f)), 0.0f, 1.0f);
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(3.0f, v.Px(p->radius * (0.4f + 0.6f * progress)));
    dl.AddCircleFilled(centre, radius, ToU32(p->color, 0.7f * (1 - progress)), Segments(radius));
    dl.AddCircleFilled(centre, radius * 0.45f, ToU32(Color::white(), 1 - progress),
                       Segments(radius * 0.45f));
}

void DrawShieldDome(ImDrawList& dl, const View& v, Color c) {
    ImVec2 centre = v.At(v.pos);
    float radius = std::max(4.0f, v.Px(v.size.x / 2));
    dl.AddCircleFilled(centre, radius, ToU32(c, 0.5f), Segments(radius));
    dl.AddCircle(centre, radius, ToU32(WithAlpha(c, 0.85f)), Segments(radius), 3.0f);
}

void DrawKind(ImDrawList& dl, const Engine::Camera& cam, const Engine::ShapeRenderer& r,
              float seconds, double now, ImFont* font) {
    const View v(cam, r);
    const Color c = ShapeColour(r, seconds);
    const std::string_view kind = r.kind;
    if (kind == "ground") return DrawGround(dl, v, c);
    if (kind == "turret") return DrawTurretBase(dl, v, c);
    if (kind == "turret.head") return DrawTurretHead(dl, v, c);
    if (kind == "enemy.ranged") return DrawEnemy(dl, v, c, true);
    if (StartsWith(kind, "enemy")) return DrawEnemy(dl, v, c, false);
    if (kind == "bullet.enemy") return DrawBullet(dl, v, c, 1.2f, true);
    if (kind == "bullet.tower.boosted") return DrawBullet(dl, v, c, 1.5f, false);
    if (StartsWith(kind, "bullet")) return DrawBullet(dl, v, c, 1.0f, false);
    if (StartsWith(kind, "pickup.")) return DrawPickup(dl, v, kind.substr(7), seconds, font);
    if (StartsWith(kind, "fx.")) return DrawHitFlash(dl, v, now);
    if (kind == "shield") return DrawShieldDome(dl, v, c);
    DrawPlain(dl, v, c);
}

float Progress(const Engine::ParticleRenderer& p, double now) {
    return std::clamp(static_cast<float>((now - p.startedAt()) / std::max(p.duration, 1e-3f)), 0.0f,
                      1.0f);
}

// A burst: dots on a growing ring that fade out. With "_SphereCenter" on its material it is
// a shield ripple: rings spreading from the struck point instead.
void DrawBurst(ImDrawList& dl, const Engine::Camera& cam, Engine::ParticleRenderer& p, double now) {
    const float progress = Progress(p, now);
    const Engine::Material& m = p.materialOrDefault();
    const Color c = Times(p.color, m.color);
    if (m.HasVector("_SphereCenter")) {
        const Vector3 at = m.GetVector("_SphereCenter");
        Vector3 s = cam.WorldToScreenPoint(at);
        if (s.z <= cam.nearClipPlane) return;
        const ImVec2 centre = ToImGui(s, cam.pixelHeight);
        const float ppu = PixelsPerUnit(cam, s.z);
        const float fade = 1 - progress;
        for (float lag : {0.0f, 0.3f}) {
            float t = progress - lag;
            if (t <= 0) continue;
            float radius = std::max(2.0f, p.radius * 0.6f * t * ppu);
            dl.AddCircle(centre, radius, ToU32(WithAlpha(c, 1), fade * (lag > 0 ? 0.5f : 1.0f)), 0,
                         std::max(2.0f, 0.25f * ppu));
        }
        dl.AddCircleFilled(centre, std::max(2.0f, 0.3f * ppu), ToU32(Color::white(), fade),
                           Segments(std::max(2.0f, 0.3f * ppu)));
        return;
    }
    const Vector3 pos = p.transform().position();
    constexpr int kDots = 12;
    for (int i = 0; i < kDots; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / kDots;
        Vector3 w = pos + Vector3{std::cos(a), 0, std::sin(a)} * (p.radius * progress);
        Vector3 s = cam.WorldToScreenPoint(w);
        if (s.z <= cam.nearClipPlane) continue;
        float r = std::max(1.5f, 0.12f * p.radius * PixelsPerUnit(cam, s.z));
        dl.AddCircleFilled(ToImGui(s, cam.pixelHeight), r, ToU32(c, 1 - progress), 8);
    }
}

// The low-health pulse: a red vignette over the whole view (the draw list's clip rectangle,
// which the window keeps to the canvas) whose strength breathes at the material's
// "_BreathFrequency" (nothing while it is 0).
void DrawLowHealth(ImDrawList& dl, const Engine::ShapeRenderer& r, float seconds) {
    const float f = r.material ? r.material->GetFloat("_BreathFrequency") : 0.0f;
    Color c = r.material ? Times(r.color, r.material->color) : r.color;
    const float a = c.a * LowHealthPulse(f, seconds);
    if (a <= 0.002f) return;
    const ImVec2 lo = dl.GetClipRectMin(), hi = dl.GetClipRectMax();
    const float band = 0.22f * std::min(hi.x - lo.x, hi.y - lo.y);
    const ImU32 edge = ToU32(WithAlpha(c, a)), none = ToU32(WithAlpha(c, 0));
    dl.AddRectFilled(lo, hi, ToU32(WithAlpha(c, a * 0.3f)));
    dl.AddRectFilledMultiColor(lo, {hi.x, lo.y + band}, edge, edge, none, none);
    dl.AddRectFilledMultiColor({lo.x, hi.y - band}, hi, none, none, edge, edge);
    dl.AddRectFilledMultiColor(lo, {lo.x + band, hi.y}, edge, none, none, edge);
    dl.AddRectFilledMultiColor({hi.x - band, lo.y}, hi, none, edge, edge, none);
}

}  // namespace

float LowHealthPulse(float frequency, float seconds) {
    if (!(frequency > 0)) return 0;
    // Never quite gone while it beats, strongest once per period.
    return 0.25f + 0.75f * (0.5f - 0.5f * std::cos(2 * kPi * frequency * seconds));
}

Color PickupColour(std::string_view effect) {
    // The same hues as the powerup timers on the playing screen.
    if (StartsWith(effect, "Damage")) return {1, 0.3f, 0.2f, 1};
    if (StartsWith(effect, "Firerate")) return {1, 0.8f, 0.2f, 1};
    if (StartsWith(effect, "Health")) return {0.2f, 1, 0.4f, 1};
    if (StartsWith(effect, "Cooldown")) return {0.3f, 0.7f, 1, 1};
    if (StartsWith(effect, "SplitShot") || StartsWith(effect, "Splitshot"))
        return {0.8f, 0.4f, 1, 1};
    // Any other effect: a steady hue from its name.
    unsigned hash = 2166136261u;
    for (char ch : effect) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    float hue = static_cast<float>(hash % 360) / 60.0f;
    float x = 1 - std::abs(std::fmod(hue, 2.0f) - 1);
    Color rgb[6] = {{1, x, 0, 1}, {x, 1, 0, 1}, {0, 1, x, 1},
                    {0, x, 1, 1}, {x, 0, 1, 1}, {1, 0, x, 1}};
    return Mix(rgb[static_cast<int>(hue) % 6], Color::white(), 0.2f);
}

Color Painter::ClearColor() const {
    if (Engine::Camera* cam = Engine::Camera::main()) return cam->backgroundColor;
    return {0.08f, 0.08f, 0.1f, 1};
}

void Painter::DrawWorld(ImDrawList& dl, Engine::Engine& engine) const {
    Engine::Camera* cam = Engine::Camera::main();
    if (!cam) return;
    const float seconds = static_cast<float>(engine.time().unscaledTime);
    const double now = engine.time().time;
    std::vector<WorldShape> shapes;
    std::vector<const Engine::ShapeRenderer*> overlays;
    for (Engine::ShapeRenderer* r : engine.FindObjectsOfType<Engine::ShapeRenderer>(false)) {
        if (!r->isActiveAndEnabled()) continue;
        if (StartsWith(r->kind, "screen.")) {
            overlays.push_back(r);
            continue;
        }
        Vector3 s = cam->WorldToScreenPoint(r->transform().position());
        if (s.z <= cam->nearClipPlane || s.z > cam->farClipPlane) continue;
        shapes.push_back({LayerOf(r->kind), s.z, r});
    }
    // Ground under everything, bullets, effects and the shield on top; far to near within.
    std::stable_sort(shapes.begin(), shapes.end(), [](const WorldShape& a, const WorldShape& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.depth > b.depth;
    });
    // World fills go without ImGui's anti-aliasing fringe (outlines and the big shapes keep
    // a smooth edge); the hundreds of small shapes (enemies, bullets, effects) draw their
    // lines without it too. Under a software rasteriser each fringe triangle costs set-up.
    const ImDrawListFlags saved = dl.Flags;
    const ImDrawListFlags smooth = saved & ~ImDrawListFlags_AntiAliasedFill;
    const ImDrawListFlags small = smooth & ~ImDrawListFlags_AntiAliasedLines;
    for (const WorldShape& s : shapes) {
        const bool many = s.layer == 2 || s.layer == 3 || StartsWith(s.renderer->kind, "enemy.");
        dl.Flags = many ? small : smooth;
        DrawKind(dl, *cam, *s.renderer, seconds, now, font_);
    }
    dl.Flags = saved;
    for (Engine::ParticleRenderer* p : engine.FindObjectsOfType<Engine::ParticleRenderer>(false))
        if (p->isActiveAndEnabled() && p->isPlaying()) DrawBurst(dl, *cam, *p, now);
    for (const Engine::ShapeRenderer* r : overlays)
        if (r->kind == "screen.lowhealth") DrawLowHealth(dl, *r, seconds);
}

}  // namespace Window
