// The window front end under a real (virtual) X display: what it draws, and how SDL events
// reach the touch list and the UI model.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "engine/audio/mixer_device.h"
#include "engine/ui/event_system.h"
#include "window/open_presenter.h"
#include "window/painter.h"
#include "window/presenter.h"
#include "window/run_windowed.h"
#include "window/test_scene.h"

using namespace Engine;
using Window::Pixels;
using Window::Presenter;
using WindowTest::TestScene;

namespace {

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

std::string Artifact(const std::string& name) {
    return std::string(KV_ARTIFACTS_DIR) + "/" + name;
}

// Colour channels match within the rounding of 8-bit colour.
::testing::AssertionResult SameColour(Pixels::Rgba p, Color c, int tolerance = 3) {
    int want[3] = {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                   static_cast<int>(c.b * 255 + 0.5f)};
    int got[3] = {p.r, p.g, p.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(want[i] - got[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << got[0] << "," << got[1] << "," << got[2] << ") want (" << want[0]
                   << "," << want[1] << "," << want[2] << ")";
    return ::testing::AssertionSuccess();
}

class WindowTest : public ::testing::Test {
protected:
    Engine::Engine engine;
    std::unique_ptr<TestScene> scene;
    std::unique_ptr<Presenter> presenter;

    void SetUp() override {
        if (!HasDisplay())
            GTEST_SKIP() << "no X display (CTest runs this under xvfb-run; is xvfb installed?)";
        scene = std::make_unique<TestScene>(engine);
        Window::WindowOptions options;
        options.width = 540;  // the pixel checks below are laid out for this size
        options.height = 960;
        options.vsync = false;
        std::string error;
        presenter = ::WindowTest::OpenPresenter(engine, options, error);
        ASSERT_TRUE(presenter) << error;
        ASSERT_EQ(presenter->width(), 540);
        ASSERT_EQ(presenter->height(), 960);
    }

    EventSystem& events() { return *engine.Service<EventSystem>(); }

    // Window pixel (top-left origin) of a canvas point.
    SDL_Point ToWindow(float cx, float cy) {
        Rect r = events().CanvasToScreen({cx, cy, 0, 0});
        return {static_cast<int>(r.x), static_cast<int>(r.y)};
    }
    void PushButton(Uint32 type, SDL_Point p) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = p.x;
        e.button.y = p.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushMotion(SDL_Point p, bool held) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = p.x;
        e.motion.y = p.y;
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Click(float cx, float cy) {
        PushButton(SDL_MOUSEBUTTONDOWN, ToWindow(cx, cy));
        PushButton(SDL_MOUSEBUTTONUP, ToWindow(cx, cy));
        Frame();
    }
    void PushText(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    void Frame() { presenter->Frame(1.0f / 60); }
    Pixels Drawn() {
        presenter->Draw();
        Pixels p = presenter->ReadPixels();
        presenter->Swap();
        return p;
    }
};

TEST_F(WindowTest, DrawsWorldAndControlsWhereTheModelPlacesThem) {
    for (int i = 0; i < 3; ++i) Frame();
    Pixels px = Drawn();
    ASSERT_EQ(px.width, 540);
    ASSERT_EQ(px.height, 960);
    ASSERT_TRUE(Window::WritePng(Artifact("window_test_scene.png"), px));

    std::set<std::uint32_t> colours;
    for (int y = 0; y < px.height; y += 7)
        for (int x = 0; x < px.width; x += 7) {
            auto p = px.At(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 8u) << "the frame is (nearly) blank";

    // The button's colour fills its rectangle (away from its centred caption).
    Rect b = events().CanvasToScreen({TestScene::kButtonX - TestScene::kButtonW / 2,
                                      TestScene::kButtonY - TestScene::kButtonH / 2,
                                      TestScene::kButtonW, TestScene::kButtonH});
    EXPECT_EQ(b, (Rect{170, 710, 200, 80}));
    for (auto [fx, fy] : {std::pair{0.08f, 0.15f}, {0.92f, 0.15f}, {0.08f, 0.85f}, {0.92f, 0.85f}})
        EXPECT_TRUE(SameColour(
            px.At(static_cast<int>(b.x + b.width * fx), static_cast<int>(b.y + b.height * fy)),
            TestScene::kButtonColor))
            << "at fraction " << fx << "," << fy;
    // Just outside the rectangle it is not the button's colour.
    EXPECT_FALSE(SameColour(px.At(static_cast<int>(b.x) - 4, static_cast<int>(b.y + b.height / 2)),
                            TestScene::kButtonColor, 10));
    EXPECT_FALSE(
        SameColour(px.At(static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height) + 4),
                   TestScene::kButtonColor, 10));

    // A button that cannot be used is drawn dimmed, not in its own colour.
    Rect d = events().CanvasToScreen({340, 1690, 400, 120});
    EXPECT_FALSE(SameColour(px.At(static_cast<int>(d.x + 10), static_cast<int>(d.y + 10)),
                            TestScene::kDisabledColor, 20));

    // The radial timer at a quarter: the top-right quarter filled, the others not.
    Rect r = events().CanvasToScreen({80, 280, 240, 240});
    auto at = [&](float fx, float fy) {
        return px.At(static_cast<int>(r.x + r.width * fx), static_cast<int>(r.y + r.height * fy));
    };
    EXPECT_TRUE(SameColour(at(0.75f, 0.25f), TestScene::kRadialColor));
    EXPECT_FALSE(SameColour(at(0.25f, 0.25f), TestScene::kRadialColor, 20));
    EXPECT_FALSE(SameColour(at(0.75f, 0.75f), TestScene::kRadialColor, 20));
    EXPECT_FALSE(SameColour(at(0.25f, 0.75f), TestScene::kRadialColor, 20));

    // The slider's fill reaches a quarter of the track.
    Rect s = events().CanvasToScreen({240, 1270, 600, 60});
    int cy = static_cast<int>(s.y + s.height / 2);
    auto fill = px.At(static_cast<int>(s.x + s.width * 0.1f), cy);
    auto track = px.At(static_cast<int>(s.x + s.width * 0.6f), cy);
    EXPECT_NE(fill.r << 16 | fill.g << 8 | fill.b, track.r << 16 | track.g << 8 | track.b);

    // The enemy sphere is drawn where the main camera projects it.
    Vector3 e = scene->camera->WorldToScreenPoint(scene->enemy->transform().position());
    EXPECT_TRUE(SameColour(px.At(static_cast<int>(e.x), static_cast<int>(960 - e.y)),
                           TestScene::kEnemyColor));

    // A label draws glyphs in its colour inside its rectangle.
    Rect l = events().CanvasToScreen({40, 60, 1000, 120});
    int inked = 0;
    for (int y = static_cast<int>(l.y); y < l.y + l.height; ++y)
        for (int x = static_cast<int>(l.x); x < l.x + l.width; ++x)
            if (SameColour(px.At(x, y), scene->label->color, 8)) ++inked;
    EXPECT_GT(inked, 50);
}

// A filled image covers the share of its rectangle its amount says, from where its method
// starts, and nothing beside the rectangle.
TEST_F(WindowTest, FilledImagesCoverTheirShareOfTheirRectangle) {
    for (int i = 0; i < 3; ++i) Frame();  // the canvas scale settles
    const Rect r = events().CanvasToScreen({80, 280, 240, 240});
    using Method = Image::FillMethod;
    const struct {
        Method method;
        float amount;
        std::vector<std::pair<float, float>> filled, empty;  // fractions of the rectangle
    } cases[] = {
        {Method::Radial360, 1, {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}, {0.9f, 0.9f}}, {}},
        {Method::Radial360, 0.25f, {{0.75f, 0.25f}, {0.98f, 0.05f}},
         {{0.6f, -0.05f}, {1.05f, 0.2f}, {0.25f, 0.25f}, {0.75f, 0.75f}}},
        {Method::Horizontal, 0.25f, {{0.1f, 0.1f}, {0.2f, 0.9f}}, {{0.4f, 0.5f}, {0.9f, 0.5f}}},
        {Method::Vertical, 0.25f, {{0.1f, 0.9f}, {0.9f, 0.8f}}, {{0.5f, 0.6f}, {0.5f, 0.1f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.amount);
        scene->radial->fillMethod = c.method;
        scene->radial->fillAmount = c.amount;
        Frame();
        const Pixels px = Drawn();
        auto at = [&](std::pair<float, float> f) {
            return px.At(static_cast<int>(r.x + r.width * f.first),
                         static_cast<int>(r.y + r.height * f.second));
        };
        for (const auto& f : c.filled)
            EXPECT_TRUE(SameColour(at(f), TestScene::kRadialColor)) << f.first << "," << f.second;
        for (const auto& f : c.empty)
            EXPECT_FALSE(SameColour(at(f), TestScene::kRadialColor, 20))
                << f.first << "," << f.second;
    }
}

// A label's lines sit where its alignment puts them inside its rectangle.
TEST_F(WindowTest, LabelsAlignInsideTheirRectangle) {
    for (int i = 0; i < 3; ++i) Frame();  // the canvas scale settles
    const Rect l = events().CanvasToScreen({40, 60, 1000, 120});
    for (const auto& [align, want] : {std::pair{TextAlignment::Left, l.x},
                                      std::pair{TextAlignment::Center, l.x + l.width / 2},
                                      std::pair{TextAlignment::Right, l.x + l.width}}) {
        SCOPED_TRACE(static_cast<int>(align));
        scene->label->alignment = align;
        Frame();
        const Pixels px = Drawn();
        int left = px.width, right = -1;
        for (int y = static_cast<int>(l.y); y < l.y + l.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (SameColour(px.At(x, y), scene->label->color, 8)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GT(right, left);
        EXPECT_GE(left, l.x - 1);
        EXPECT_LE(right, l.x + l.width + 1);
        const float at = align == TextAlignment::Left     ? left
                         : align == TextAlignment::Right ? right + 1
                                                         : (left + right + 1) / 2.0f;
        EXPECT_NEAR(at, want, 6);
    }
}

// Text that outgrows its field shows its end, where the typing goes on, at a readable size.
TEST_F(WindowTest, AFieldShowsTheEndOfTextThatOutgrowsIt) {
    for (int i = 0; i < 3; ++i) Frame();  // the canvas scale settles
    const Rect field = events().CanvasToScreen({190, 645, 700, 110});
    auto drawnField = [&](const std::string& text) {
        scene->input->SetText(text);
        Frame();
        const Pixels px = Drawn();
        std::vector<std::uint32_t> inside;
        for (int y = static_cast<int>(field.y); y < field.y + field.height; ++y)
            for (int x = static_cast<int>(field.x); x < field.x + field.width; ++x) {
                const Pixels::Rgba p = px.At(x, y);
                inside.push_back(p.r << 16 | p.g << 8 | p.b);
            }
        for (const Window::DrawnText& t : presenter->DrawnTexts())
            if (t.object == &scene->input->gameObject()) {
                EXPECT_GE(t.size, 12 - 0.01f);
            }
        return inside;
    };
    std::string start;
    for (int i = 0; i < 40; ++i) start += "wallet ";
    EXPECT_NE(drawnField(start + "end"), drawnField(start + "WWW"))
        << "the last words typed are not in sight";
}

TEST_F(WindowTest, CanvasGroupFadesItsControls) {
    auto& group = scene->button->gameObject().AddComponent<CanvasGroup>();
    group.alpha = 0;
    Frame();
    Pixels px = Drawn();
    EXPECT_FALSE(SameColour(px.At(180, 720), TestScene::kButtonColor, 20))
        << "an invisible group draws nothing";
}

TEST_F(WindowTest, SyntheticClickPressesTheButtonAndFeedsFingerZero) {
    Frame();
    scene->recorder->frames.clear();
    SDL_Point p = ToWindow(TestScene::kButtonX - 150, TestScene::kButtonY);
    PushButton(SDL_MOUSEBUTTONDOWN, p);
    PushButton(SDL_MOUSEBUTTONUP, p);
    Frame();
    EXPECT_EQ(scene->clicks, 1);
    Frame();
    Frame();
    // A press and release in one frame still shows as Began, then Ended, at the pixel with
    // the origin at the bottom-left; the UI hit does not hide the touch from gameplay.
    ASSERT_GE(scene->recorder->frames.size(), 3u);
    ASSERT_EQ(scene->recorder->frames[0].size(), 1u);
    const Touch& began = scene->recorder->frames[0][0];
    EXPECT_EQ(began.fingerId, 0);
    EXPECT_EQ(began.phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(began.position.x, static_cast<float>(p.x));
    EXPECT_FLOAT_EQ(began.position.y, static_cast<float>(960 - p.y));
    ASSERT_EQ(scene->recorder->frames[1].size(), 1u);
    EXPECT_EQ(scene->recorder->frames[1][0].phase, TouchPhase::Ended);
    EXPECT_TRUE(scene->recorder->frames[2].empty());

    // Held down over two frames: Began, Stationary, Moved, Ended.
    scene->recorder->frames.clear();
    PushButton(SDL_MOUSEBUTTONDOWN, {50, 50});
    Frame();
    Frame();
    PushMotion({60, 70}, true);
    Frame();
    PushButton(SDL_MOUSEBUTTONUP, {60, 70});
    Frame();
    std::vector<TouchPhase> phases;
    for (auto& f : scene->recorder->frames)
        phases.push_back(f.empty() ? TouchPhase::Canceled : f[0].phase);
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary,
                                               TouchPhase::Moved, TouchPhase::Ended}));
    EXPECT_EQ(scene->clicks, 1) << "a press outside the button does not click it";
}

TEST_F(WindowTest, TouchFingersArriveAsFurtherFingers) {
    Frame();
    scene->recorder->frames.clear();
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;  // fractions of the window
        e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    finger(SDL_FINGERDOWN, 77, 0.25f, 0.25f);
    finger(SDL_FINGERDOWN, 78, 0.75f, 0.5f);
    Frame();
    finger(SDL_FINGERMOTION, 78, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 77, 0.25f, 0.25f);
    Frame();
    Frame();
    ASSERT_EQ(scene->recorder->frames.size(), 3u);
    const auto& first = scene->recorder->frames[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].fingerId, 1);
    EXPECT_EQ(first[1].fingerId, 2);
    EXPECT_EQ(first[0].phase, TouchPhase::Began);
    EXPECT_FLOAT_EQ(first[0].position.x, 135);
    EXPECT_FLOAT_EQ(first[0].position.y, 720) << "y from the bottom";
    const auto& second = scene->recorder->frames[1];
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].phase, TouchPhase::Ended);
    EXPECT_EQ(second[1].phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(second[1].position.x, 270);
    ASSERT_EQ(scene->recorder->frames[2].size(), 1u);
    EXPECT_EQ(scene->recorder->frames[2][0].fingerId, 2);
    EXPECT_EQ(scene->recorder->frames[2][0].phase, TouchPhase::Stationary);
    EXPECT_EQ(scene->clicks, 0);

    // A lift of a finger that never came down is nobody's; two quick taps of one finger in a
    // frame arrive one phase a frame.
    finger(SDL_FINGERUP, 78, 0.5f, 0.5f);
    Frame();
    scene->recorder->frames.clear();
    finger(SDL_FINGERUP, 99, 0.5f, 0.5f);
    finger(SDL_FINGERMOTION, 99, 0.5f, 0.5f);
    Frame();
    ASSERT_EQ(scene->recorder->frames.size(), 1u);
    EXPECT_TRUE(scene->recorder->frames[0].empty()) << "a stray lift reached the touch list";
    scene->recorder->frames.clear();
    finger(SDL_FINGERDOWN, 5, 0.25f, 0.25f);
    finger(SDL_FINGERUP, 5, 0.25f, 0.25f);
    finger(SDL_FINGERDOWN, 5, 0.25f, 0.25f);
    finger(SDL_FINGERUP, 5, 0.25f, 0.25f);
    for (int i = 0; i < 4; ++i) Frame();
    std::vector<TouchPhase> phases;
    for (const auto& f : scene->recorder->frames)
        for (const Touch& t : f) phases.push_back(t.phase);
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended,
                                               TouchPhase::Began, TouchPhase::Ended}));
}

TEST_F(WindowTest, BreathingMaterialPulsesAndBurstsFade) {
    auto pixel = [&](Vector3 world) {
        Vector3 s = scene->camera->WorldToScreenPoint(world);
        Pixels px = Drawn();
        return px.At(static_cast<int>(s.x), static_cast<int>(960 - s.y));
    };
    auto key = [](Pixels::Rgba p) { return p.r << 16 | p.g << 8 | p.b; };
    // 2 Hz: a quarter period apart the turret has another colour, the enemy keeps its own.
    std::set<std::uint32_t> turret;
    for (int i = 0; i < 4; ++i) {
        presenter->Frame(0.125f);
        turret.insert(key(pixel({0, 1, 0})));
        EXPECT_TRUE(SameColour(pixel({-5, 0.5f, -4}), TestScene::kEnemyColor));
    }
    EXPECT_GE(turret.size(), 2u);

    // A burst draws dots on a growing ring while it plays, and nothing once it is over.
    SceneObject& fx = engine.CreateObject("Hit");
    fx.transform().SetPosition({-1.5f, 0.5f, 6});
    auto& burst = fx.AddComponent<ParticleRenderer>();
    burst.color = {1, 1, 1, 1};
    burst.radius = 2;
    burst.duration = 0.5f;
    Vector3 centre = scene->camera->WorldToScreenPoint(fx.transform().position());
    auto whiteNearRing = [&](const Pixels& px) {
        int n = 0;
        for (int y = static_cast<int>(960 - centre.y) - 60; y < 960 - centre.y + 60; ++y)
            for (int x = static_cast<int>(centre.x) - 60; x < centre.x + 60; ++x)
                if (SameColour(px.At(x, y), Color::white(), 40)) ++n;
        return n;
    };
    EXPECT_EQ(whiteNearRing(Drawn()), 0);
    burst.Play();
    presenter->Frame(0.1f);
    EXPECT_GT(whiteNearRing(Drawn()), 20);
    presenter->Frame(0.5f);
    EXPECT_EQ(whiteNearRing(Drawn()), 0);
}

// ---- the world drawn by kind (the canvas hidden, so only the world shows)

class WorldKinds : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        engine.Find("Canvas")->SetActive(false);
    }
    ShapeRenderer& Add(const char* kind, Vector3 pos, Vector3 size, Color c) {
        SceneObject& o = engine.CreateObject(kind);
        o.transform().SetPosition(pos);
        auto& r = o.AddComponent<ShapeRenderer>();
        r.kind = kind;
        r.size = size;
        r.color = c;
        return r;
    }
    Pixels::Rgba At(const Pixels& px, Vector3 world) {
        Vector3 s = scene->camera->WorldToScreenPoint(world);
        return px.At(static_cast<int>(s.x), static_cast<int>(px.height - s.y));
    }
    // Screen pixels per world unit at a point.
    float Ppu(Vector3 world) {
        Vector3 a = scene->camera->WorldToScreenPoint(world);
        Vector3 b = scene->camera->WorldToScreenPoint(world + Vector3{1, 0, 0});
        return std::abs(b.x - a.x);
    }
};

int Diff(Pixels::Rgba a, Pixels::Rgba b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_F(WorldKinds, TurretHeadDrawsItsBarrelAlongItsFacing) {
    const Color c{0.7f, 0.7f, 0.75f, 1};
    ShapeRenderer& head = Add("turret.head", {0, 0.5f, 8}, {1, 0.6f, 1.6f}, c);
    const Color barrel{c.r * 0.35f, c.g * 0.35f, c.b * 0.35f, 1};
    for (float yaw : {0.0f, 90.0f, -45.0f, 180.0f}) {
        head.transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        Pixels px = Drawn();
        Vector3 f = head.transform().forward();
        Vector3 top = head.transform().position() + Vector3{0, 0.3f, 0};
        // Past the head's front face (0.8 out) lies the barrel; behind it only the ground.
        EXPECT_TRUE(SameColour(At(px, top + f * 1.3f), barrel, 6)) << "yaw " << yaw;
        EXPECT_FALSE(SameColour(At(px, top - f * 1.3f), barrel, 10)) << "yaw " << yaw;
    }
}

TEST_F(WorldKinds, PickupsShowTheirEffectsColourAndEnemyKindsDiffer) {
    const char* effects[] = {"DamageBuff", "FirerateBuff", "SplitShotBuff", "HealthBuff",
                             "CooldownReductionBuff"};
    std::vector<Vector3> at;
    for (int i = 0; i < 5; ++i) {
        std::string kind = std::string("pickup.") + effects[i];
        Vector3 pos{-5.0f + 2.5f * static_cast<float>(i), 0.5f, 8};
        ShapeRenderer& r = Add("pickup", pos, {1, 1, 1}, {0.2f, 1, 0.4f, 1});
        r.kind = kind;  // the scene data gives every pickup one colour: the kind tells them apart
        at.push_back(pos);
    }
    Pixels px = Drawn();
    ASSERT_TRUE(Window::WritePng(Artifact("window_test_pickups.png"), px));
    for (int i = 0; i < 5; ++i) {
        // Beside the initial in the middle, inside the white rim.
        Vector3 p = at[i] - Vector3{0.5f * 0.6f, 0, 0};
        EXPECT_TRUE(SameColour(At(px, p), Window::PickupColour(effects[i]), 3)) << effects[i];
        for (int j = 0; j < i; ++j) {
            Color a = Window::PickupColour(effects[i]), b = Window::PickupColour(effects[j]);
            float d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_GT(d, 0.25f) << effects[i] << " vs " << effects[j];
        }
    }

    // Melee and ranged enemies of one colour still draw different outlines.
    const Vector3 spot{0, 0.5f, -8};
    auto patch = [&](const char* kind) {
        ShapeRenderer& r = Add(kind, spot, {1, 2, 1}, {0.9f, 0.25f, 0.2f, 1});
        Pixels p = Drawn();
        engine.Destroy(r.gameObject());
        Frame();
        return p;
    };
    Pixels melee = patch("enemy.melee"), ranged = patch("enemy.ranged");
    ASSERT_TRUE(Window::WritePng(Artifact("window_test_ranged.png"), ranged));
    const int half = static_cast<int>(Ppu(spot) * 1.0f);  // twice the body's radius
    Vector3 s = scene->camera->WorldToScreenPoint(spot);
    int differing = 0;
    for (int y = static_cast<int>(960 - s.y) - half; y <= 960 - s.y + half; ++y)
        for (int x = static_cast<int>(s.x) - half; x <= s.x + half; ++x)
            if (Diff(melee.At(x, y), ranged.At(x, y)) > 30) ++differing;
    EXPECT_GT(differing, 200) << "pixels that differ";
}

TEST_F(WorldKinds, LowHealthVignettePulsesAtTheBreathFrequency) {
    const Color red{1, 0, 0, 0.35f};
    ShapeRenderer& overlay = Add("screen.lowhealth", {0, 0, 0}, {1, 1, 1}, red);
    overlay.shape = Shape::Plane;
    overlay.material = std::make_shared<Material>("LowHealth");
    overlay.material->SetFloat("_BreathFrequency", 0);
    overlay.SetEnabled(false);
    Frame();
    const Pixels::Rgba base = Drawn().At(0, 480);
    overlay.SetEnabled(true);
    EXPECT_EQ(Diff(Drawn().At(0, 480), base), 0) << "no pulse while the frequency is 0";
    EXPECT_EQ(Diff(Drawn().At(270, 480), Drawn().At(270, 480)), 0);

    overlay.material->SetFloat("_BreathFrequency", 2);
    std::set<int> reds;
    for (int i = 0; i < 5; ++i) {
        presenter->Frame(0.1f);
        const float t = static_cast<float>(engine.time().unscaledTime);
        const float a = red.a * Window::LowHealthPulse(2, t);
        Pixels px = Drawn();
        // At the screen's edge: the tint and the full vignette over the field.
        auto blend = [](Pixels::Rgba u, Color c, float k) {
            auto ch = [&](int v, float f) {
                return static_cast<std::uint8_t>(
                    std::lround(v * (1 - k) + std::round(f * 255) * k));
            };
            return Pixels::Rgba{ch(u.r, c.r), ch(u.g, c.g), ch(u.b, c.b), 255};
        };
        Pixels::Rgba want = blend(blend(base, red, a * 0.3f), red, a);
        Pixels::Rgba got = px.At(0, 480);
        EXPECT_LE(Diff(got, want), 4)
            << "t=" << t << " got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
            << ") want (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
        reds.insert(got.r / 16);
    }
    EXPECT_GE(reds.size(), 3u) << "the vignette's strength changes over the period";
    EXPECT_FLOAT_EQ(Window::LowHealthPulse(2, 0), 0.25f);
    EXPECT_FLOAT_EQ(Window::LowHealthPulse(2, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(Window::LowHealthPulse(0, 0.25f), 0.0f);
}

TEST_F(WorldKinds, CameraShakeMovesTheWholeView) {
    const Vector3 enemy = scene->enemy->transform().position();
    Vector3 still = scene->camera->WorldToScreenPoint(enemy);
    scene->camera->shakeOffset = {-2.5f, 0, 0};  // more than the enemy's radius
    Pixels px = Drawn();
    EXPECT_TRUE(SameColour(At(px, enemy), TestScene::kEnemyColor)) << "drawn where it now projects";
    EXPECT_FALSE(SameColour(px.At(static_cast<int>(still.x), static_cast<int>(960 - still.y)),
                            TestScene::kEnemyColor, 20))
        << "and no longer where it stood unshaken";
    scene->camera->shakeOffset = {};
}

TEST_F(WorldKinds, ShieldRippleSpreadsFromTheStruckPoint) {
    SceneObject& fx = engine.CreateObject("Ripple");
    fx.transform().SetPosition({-6, 0, -6});
    auto& ripple = fx.AddComponent<ParticleRenderer>();
    ripple.color = {0.3f, 0.7f, 1, 0.8f};
    ripple.duration = 1;
    ripple.radius = 4;
    const Vector3 struck{4, 0.5f, 6};
    ripple.material().SetVector("_SphereCenter", struck);
    Frame();
    Pixels before = Drawn();
    ripple.Play();
    presenter->Frame(0.25f);
    presenter->Frame(0.25f);
    Pixels during = Drawn();
    // Half way: the outer ring at 0.6 x radius x progress = 1.2 units from the struck point.
    for (Vector3 d : {Vector3{1.2f, 0, 0}, Vector3{-1.2f, 0, 0}, Vector3{0, 0, 1.2f}})
        EXPECT_GT(Diff(At(during, struck + d), At(before, struck + d)), 20);
    EXPECT_GT(Diff(At(during, struck), At(before, struck)), 60) << "a bright core";
    EXPECT_EQ(Diff(At(during, fx.transform().position() + Vector3{1.2f, 0, 0}),
                   At(before, fx.transform().position() + Vector3{1.2f, 0, 0})),
              0)
        << "nothing at the effect object's own place";
}

TEST_F(WindowTest, ClicksHonourUsabilityAndSlidingOff) {
    Frame();
    Click(540, 1750);  // the locked button
    EXPECT_EQ(scene->clicks, 0);
    // Pressed on the button, released beside it: no click.
    PushButton(SDL_MOUSEBUTTONDOWN, ToWindow(TestScene::kButtonX, TestScene::kButtonY));
    PushButton(SDL_MOUSEBUTTONUP, ToWindow(TestScene::kButtonX + 300, TestScene::kButtonY));
    Frame();
    EXPECT_EQ(scene->clicks, 0);
    // A press on the slider puts the knob's centre where it lands and the drag follows (the
    // knob, 24 units in radius, travels inside the 600-unit rectangle from 264 to 816).
    auto knobAt = [](float v) { return 264 + 552 * v; };
    PushButton(SDL_MOUSEBUTTONDOWN, ToWindow(knobAt(0.75f), 1300));
    Frame();
    EXPECT_NEAR(scene->slider->value(), 0.75f, 0.01f);
    PushMotion(ToWindow(knobAt(0.5f), 1400), true);
    PushButton(SDL_MOUSEBUTTONUP, ToWindow(knobAt(0.5f), 1400));
    Frame();
    EXPECT_NEAR(scene->slider->value(), 0.5f, 0.01f);
    Click(540, 1050);
    EXPECT_TRUE(scene->toggle->isOn());
}

// A slider at either end answers a press anywhere on the knob drawn for it, its outermost
// pixel included (found in the frame, not computed).
TEST_F(WindowTest, ASliderAnswersAllOverItsKnob) {
    Frame();
    const Rect s = events().CanvasToScreen({240, 1270, 600, 60});
    const int cy = static_cast<int>(s.y + s.height / 2);
    for (float end : {0.0f, 1.0f}) {
        SCOPED_TRACE(end);
        scene->slider->SetValueWithoutNotify(end);
        Frame();
        const Pixels px = Drawn();
        // The knob is the white run on the slider's middle row.
        int first = -1, last = -1;
        for (int x = static_cast<int>(s.x) - 40; x < s.x + s.width + 40; ++x)
            if (SameColour(px.At(x, cy), Color::white(), 8)) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << "no knob drawn";
        const int edge = end == 0 ? first : last;
        const int inward = end == 0 ? 60 : -60;
        PushButton(SDL_MOUSEBUTTONDOWN, {edge, cy});
        Frame();
        PushMotion({edge + inward, cy}, true);
        PushButton(SDL_MOUSEBUTTONUP, {edge + inward, cy});
        Frame();
        EXPECT_GT(std::abs(scene->slider->value() - end), 0.05f)
            << "a press on the knob's edge at x " << edge << " did not move it";
    }
    // The value follows over the slider's own range.
    scene->slider->minValue = 10;
    scene->slider->maxValue = 20;
    const SDL_Point middle{static_cast<int>(s.x + s.width / 2), cy};
    PushButton(SDL_MOUSEBUTTONDOWN, middle);
    PushButton(SDL_MOUSEBUTTONUP, middle);
    Frame();
    EXPECT_NEAR(scene->slider->value(), 15, 0.1f);
}

TEST_F(WindowTest, TypingReachesTheFocusedInputField) {
    std::vector<std::string> ended;
    scene->input->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    Frame();
    PushText("lost");  // nothing focused: dropped
    Frame();
    Click(540, 700);
    ASSERT_TRUE(scene->input->isFocused);
    PushText("ab");
    PushText("c\xC3\xA9");  // "cé"
    Frame();
    EXPECT_EQ(scene->input->text(), "abc\xC3\xA9");
    PushKey(SDLK_BACKSPACE);
    Frame();
    EXPECT_EQ(scene->input->text(), "abc") << "backspace removes one whole character";
    Drawn();  // a focused field with text draws (caret) without trouble
    PushKey(SDLK_RETURN);
    Frame();
    EXPECT_FALSE(scene->input->isFocused);
    EXPECT_EQ(ended, std::vector<std::string>{"abc"});

    // Tab moves on to the next field; the clipboard pastes through the field's filter.
    Click(540, 700);
    PushKey(SDLK_TAB);
    Frame();
    EXPECT_TRUE(scene->number->isFocused);
    ASSERT_EQ(SDL_SetClipboardText("12x34567"), 0);
    PushKey(SDLK_v, KMOD_LCTRL);
    Frame();
    EXPECT_EQ(scene->number->text(), "123456") << "digits only, cut at the limit";
    // A press elsewhere ends the edit.
    Click(540, 1850);
    EXPECT_FALSE(scene->number->isFocused);
    EXPECT_EQ(ended.size(), 2u);

    // A password field shows only stars and keeps its text off the clipboard.
    scene->input->contentType = InputField::ContentType::Password;
    Click(540, 700);
    ASSERT_EQ(SDL_SetClipboardText("unchanged"), 0);
    PushKey(SDLK_c, KMOD_LCTRL);
    Frame();
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "unchanged");
    SDL_free(clip);
    // A plain "c" is a letter, not a copy.
    scene->input->contentType = InputField::ContentType::Standard;
    PushKey(SDLK_c);
    Frame();
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "unchanged");
    SDL_free(clip);
    scene->input->contentType = InputField::ContentType::Password;

    // Escape leaves the field with its text but submits nothing; Shift+Tab goes back a field.
    const std::size_t submitted = ended.size();
    PushText("x");
    PushKey(SDLK_ESCAPE);
    Frame();
    EXPECT_FALSE(scene->input->isFocused);
    EXPECT_EQ(scene->input->text(), "abcx");
    EXPECT_EQ(ended.size(), submitted) << "Escape must not submit";
    Click(540, 700);
    PushKey(SDLK_TAB);
    PushKey(SDLK_TAB, KMOD_LSHIFT);
    Frame();
    EXPECT_TRUE(scene->input->isFocused);
    EXPECT_FALSE(scene->number->isFocused);
}

TEST_F(WindowTest, DropdownListOpensAndAClickedOptionIsChosen) {
    int changed = -1;
    scene->dropdown->onValueChanged.AddListener([&](int v) { changed = v; });
    Frame();
    Click(800, 400);
    ASSERT_TRUE(scene->dropdown->expanded);
    Pixels px = Drawn();
    ASSERT_TRUE(Window::WritePng(Artifact("window_test_dropdown.png"), px));
    // Option rows below the dropdown, each as tall as it: "Poor" is the third.
    Click(800, 400 + 100 * 3);
    EXPECT_FALSE(scene->dropdown->expanded);
    EXPECT_EQ(scene->dropdown->value(), 2);
    EXPECT_EQ(changed, 2);
    // With the list open, a click elsewhere only closes it.
    Click(800, 400);
    ASSERT_TRUE(scene->dropdown->expanded);
    Click(TestScene::kButtonX, TestScene::kButtonY);
    EXPECT_FALSE(scene->dropdown->expanded);
    EXPECT_EQ(scene->clicks, 0);
    EXPECT_EQ(scene->dropdown->value(), 2);
}

// A component that asks the game to quit after some frames.
class QuitAfter : public Component {
public:
    int frames = 0;
    void Update() override {
        if (++frames == 5) gameObject().engine().Quit();
    }
};

// RunWindowed, retried while the private X server refuses the connection (a loaded machine
// does that now and then; see the fixture above).
int RunWindowedRetrying(Engine::Engine& engine, const Window::WindowOptions& options) {
    int rc = Window::kExitNoDisplay;
    for (int attempt = 0; attempt < 5 && rc == Window::kExitNoDisplay; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rc = Window::RunWindowed(engine, options);
    }
    return rc;
}

// A screenshot path that cannot be written: its folder is a file.
std::string UnwritableScreenshotPath() {
    const std::string notAFolder = Artifact("run_windowed_not_a_folder");
    std::ofstream(notAFolder) << "a file\n";
    return notAFolder + "/shot.png";
}

TEST(RunWindowed, RunsUntilQuitAndWritesTheScreenshot) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    Engine::Engine engine;
    TestScene scene(engine);
    auto& quitter = engine.CreateObject("Quitter").AddComponent<QuitAfter>();
    Window::WindowOptions options;
    options.vsync = false;
    options.screenshotPath = Artifact("run_windowed.png");
    options.screenshotFrame = 3;
    std::filesystem::remove(options.screenshotPath);
    EXPECT_EQ(RunWindowedRetrying(engine, options), Window::kExitOk);
    EXPECT_EQ(quitter.frames, 5);
    std::ifstream png(options.screenshotPath, std::ios::binary);
    char sig[8] = {};
    png.read(sig, 8);
    EXPECT_EQ(std::string(sig, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The screenshot holds the drawn scene, not one flat colour.
    int w = 0, h = 0, channels = 0;
    stbi_uc* shot = stbi_load(options.screenshotPath.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(shot, nullptr);
    std::set<std::uint32_t> colours;
    for (int i = 0; i < w * h; i += 97) {
        const stbi_uc* q = shot + 4 * static_cast<std::size_t>(i);
        colours.insert(std::uint32_t(q[0]) << 16 | std::uint32_t(q[1]) << 8 | q[2]);
    }
    stbi_image_free(shot);
    EXPECT_GT(colours.size(), 2u);
}

TEST(RunWindowed, GameTimeFollowsTheClockAndOnlyWhatIsAskedRuns) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    Engine::Engine engine;
    TestScene scene(engine);
    Window::WindowOptions options;
    options.vsync = false;
    options.frameLimit = 30;
    options.audio = false;
    int audioCalls = 0;
    options.installAudio = [&](std::shared_ptr<AudioDevice>) { ++audioCalls; };
    // A screenshot asked for a frame the run never reaches is never written (here it could
    // not be).
    options.screenshotPath = UnwritableScreenshotPath();
    options.screenshotFrame = 31;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunWindowedRetrying(engine, options), Window::kExitOk);
    unsetenv("SDL_AUDIODRIVER");
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(engine.time().frameCount, 30);
    // Each frame advances by the time since the previous one, so the game never runs ahead
    // of the clock (however slow the machine, the sum of the steps cannot pass the run).
    EXPECT_GT(engine.time().time, 0.0);
    EXPECT_LE(engine.time().time, wall);
    EXPECT_EQ(audioCalls, 0);
}

TEST(RunWindowed, AnUnwritableScreenshotEndsWithItsCode) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    Engine::Engine engine;
    TestScene scene(engine);
    Window::WindowOptions options;
    options.vsync = false;
    options.frameLimit = 3;
    options.screenshotFrame = 2;
    options.screenshotPath = UnwritableScreenshotPath();
    EXPECT_EQ(RunWindowedRetrying(engine, options), Window::kExitScreenshotFailed);
    EXPECT_EQ(engine.time().frameCount, 3);
}

TEST(RunWindowed, StopsAtTheFrameLimit) {
    if (!HasDisplay()) GTEST_SKIP() << "no X display";
    Engine::Engine engine;
    TestScene scene(engine);
    Window::WindowOptions options;
    options.vsync = false;
    options.frameLimit = 4;
    // The system services reach the application's hooks while the window is open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<bool> audio, clipboard;
    options.installAudio = [&](std::shared_ptr<AudioDevice> d) { audio.push_back(d != nullptr); };
    options.installClipboard = [&](std::optional<Clipboard::Backend> b) {
        clipboard.push_back(b.has_value());
        if (b) {
            b->setText("from the game");
            EXPECT_EQ(b->getText(), "from the game");
        }
    };
    EXPECT_EQ(RunWindowedRetrying(engine, options), Window::kExitOk);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(engine.time().frameCount, 4);
    EXPECT_EQ(audio, (std::vector<bool>{true, false}));
    EXPECT_EQ(clipboard, (std::vector<bool>{true, false}));
}

// Without a display the run says so and returns an error code (checked in a fresh process).
class NoDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, ReportsAndReturnsAnErrorCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* display = GetParam();
    EXPECT_EXIT(
        {
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            if (*display)
                setenv("DISPLAY", display, 1);
            else
                unsetenv("DISPLAY");
            Engine::Engine engine;
            std::exit(Window::RunWindowed(engine, {}));
        },
        ::testing::ExitedWithCode(Window::kExitNoDisplay),
        "no display available: run with --headless, or set DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(Window, NoDisplay, ::testing::Values("", ":4077"), [](const auto& info) {
    return *info.param ? std::string("UnreachableDisplay") : std::string("Unset");
});

}  // namespace

// Typed text and the caret stand out from the fill of the field they are typed into, whatever
// its colour; on the fills fields are drawn in the placeholder is readable too, yet plainly
// not typed text. None of them fades with a translucent fill.
TEST(FieldInk, TypedTextAndCaretStandOutFromTheFill) {
    // WCAG contrast ratio, 1 (the same) .. 21 (black on white).
    auto Contrast = [](Color a, Color b) {
        auto lum = [](Color c) {
            auto lin = [](float v) {
                return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
            };
            return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
        };
        const float la = lum(a), lb = lum(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    const struct {
        const char* name;
        Color fill;
        bool fieldFill;
    } cases[] = {
        {"light grey", {0.82f, 0.84f, 0.88f, 1}, true},
        {"white", {1, 1, 1, 1}, true},
        {"translucent white", {1, 1, 1, 0.5f}, true},
        {"black", {0, 0, 0, 1}, true},
        {"navy", {0.1f, 0.12f, 0.3f, 1}, true},
        {"blue", {0.25f, 0.6f, 0.95f, 1}, false},
        {"red", {0.8f, 0.2f, 0.2f, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Window::FieldInk ink = Window::InkOn(c.fill);
        EXPECT_GE(Contrast(ink.text, c.fill), 4.5f);
        EXPECT_GE(Contrast(ink.caret, c.fill), 4.5f);
        for (const Color& k : {ink.text, ink.placeholder, ink.caret}) EXPECT_GE(k.a, 0.99f);
        if (!c.fieldFill) continue;
        EXPECT_GE(Contrast(ink.placeholder, c.fill), 3.0f);
        EXPECT_GE(Contrast(ink.placeholder, ink.text), 1.5f);
    }
}
