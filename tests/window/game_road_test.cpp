// The game's own scenes in the window, as the application runs them: the platform installed
// on a temporary folder, every scene registered, "Splash" loaded first. Each scene must draw
// a frame that is not blank, with its visible buttons at the centre of their rectangles in
// their own colour (read back from the frame), and a mouse click pushed through SDL's event
// queue must press a real button of the game scene. Screenshots go to the artifacts folder.
//
// The checks find buttons through the UI model only (no object names), so they hold for
// whatever controls the menu scenes carry.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/io/app_paths.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/menus/panel.h"
#include "game/platform/audio.h"
#include "game/platform/install.h"
#include "scenes/registry.h"
#include "window/open_presenter.h"
#include "window/painter.h"
#include "window/presenter.h"
#include "window/ui_layout.h"

using namespace Engine;
using Window::Pixels;
using Window::Presenter;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr std::size_t kMaxChecked = 6;  // buttons checked per scene

bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

std::string Artifact(const std::string& name) {
    std::filesystem::create_directories(KV_ARTIFACTS_DIR);
    return std::string(KV_ARTIFACTS_DIR) + "/" + name;
}

int Distance(Pixels::Rgba a, Pixels::Rgba b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// `fill` blended over `under` as the GL back end blends (source alpha, one minus source alpha).
Pixels::Rgba Over(Pixels::Rgba under, Color fill, float alpha) {
    auto ch = [&](std::uint8_t u, float c) {
        float top = std::round(std::clamp(c, 0.0f, 1.0f) * 255);
        return static_cast<std::uint8_t>(std::lround(u * (1 - alpha) + top * alpha));
    };
    return {ch(under.r, fill.r), ch(under.g, fill.g), ch(under.b, fill.b), 255};
}

std::size_t DistinctColours(const Pixels& px) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < px.height; y += 5)
        for (int x = 0; x < px.width; x += 5) {
            auto p = px.At(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    return colours.size();
}

// The heading of an object's forward axis on the ground, degrees clockwise from +z.
float Yaw(const Transform& t) {
    Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

class GameRoad : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Engine::Engine> engine;
    std::unique_ptr<Presenter> presenter;

    void SetUp() override {
        if (!HasDisplay())
            GTEST_SKIP() << "no X display (CTest runs this under xvfb-run; is xvfb installed?)";
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("kv_window_road_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        engine = std::make_unique<Engine::Engine>(20270101u);
        engine->console().SetCapture(false);
        Game::Platform::InstallPlatform(
            *engine, AppPaths(dir, std::filesystem::path(KV_SOURCE_DIR) / "data"));
        Game::Platform::InstallAudio(*engine, nullptr);
        Scenes::RegisterAll(*engine);
        Window::WindowOptions options;
        options.vsync = false;
        std::string error;
        presenter = WindowTest::OpenPresenter(*engine, options, error);
        ASSERT_TRUE(presenter) << error;
    }

    void TearDown() override {
        presenter.reset();
        if (engine) engine->RunQuitHooks();
        engine.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    EventSystem& events() { return *engine->Service<EventSystem>(); }
    Rect ScreenRectOf(SceneObject& o) {
        return events().CanvasToScreen(o.GetComponent<RectTransform>()->WorldRect());
    }

    // One frame as the windowed loop runs it, returning what it drew.
    Pixels Step(float dt = kFrame) {
        presenter->PumpEvents();
        engine->Tick(dt);
        presenter->Draw();
        Pixels px = presenter->ReadPixels();
        presenter->Swap();
        return px;
    }
    Pixels Redraw() {
        presenter->Draw();
        Pixels px = presenter->ReadPixels();
        presenter->Swap();
        return px;
    }
    // Runs frames until the scene is loaded (at most `limit`), then `settle` more.
    void RunUntilLoaded(const char* scene, int limit = 600, int settle = 30) {
        for (int i = 0; i < limit && !engine->IsSceneLoaded(scene); ++i) Step();
        ASSERT_TRUE(engine->IsSceneLoaded(scene)) << scene << " did not load";
        for (int i = 0; i < settle; ++i) Step();
    }

    // A button the player can see: drawn in one colour that is not see-through, its centre
    // on the screen and covered by nothing drawn later except labels (hidden while checking).
    struct Visible {
        Button* button;
        Vector2 centre;  // canvas units
        Color fill;      // with the canvas group's alpha folded into .a
        std::vector<Text*> labels;
    };
    std::vector<Visible> VisibleButtons() {
        std::vector<Visible> out;
        const auto items = events().CollectDrawList();
        for (std::size_t i = 0; i < items.size(); ++i) {
            SceneObject& o = *items[i].object;
            auto* button = o.GetComponent<Button>();
            auto* rt = o.GetComponent<RectTransform>();
            if (!button || !button->enabled() || !rt || items[i].alpha < 0.5f) continue;
            std::optional<Color> fill = Window::ControlFill(o);
            if (!fill || fill->a * items[i].alpha < 0.3f) continue;
            Rect r = rt->WorldRect();
            Vector2 c{r.x + r.width / 2, r.y + r.height / 2};
            if (c.x < 0 || c.y < 0 || c.x > Canvas::kReferenceWidth ||
                c.y > Canvas::kReferenceHeight || r.width < 8 || r.height < 8)
                continue;
            Visible v{button, c, *fill, {}};
            v.fill.a *= items[i].alpha;
            bool covered = false;
            for (std::size_t j = i + 1; j < items.size() && !covered; ++j) {
                if (items[j].alpha <= 0.002f || !items[j].rect.Contains(c)) continue;
                SceneObject& above = *items[j].object;
                auto* text = above.GetComponent<Text>();
                bool labelOnly = text && text->enabled() && !Window::ControlFill(above) &&
                                 !above.GetComponent<Selectable>();
                if (labelOnly)
                    v.labels.push_back(text);
                else
                    covered = true;
            }
            if (!covered) out.push_back(std::move(v));
        }
        if (out.size() > kMaxChecked) out.resize(kMaxChecked);
        return out;
    }

    // Draws the frame with and without the buttons' fills (labels over them hidden in both)
    // and checks each centre: unlike what lies beneath, and that colour blended over it.
    void CheckButtons(const std::vector<Visible>& buttons, const char* scene) {
        if (buttons.empty()) return;
        for (const Visible& v : buttons)
            for (Text* t : v.labels) t->SetEnabled(false);
        Pixels with = Redraw();
        std::vector<std::pair<Image*, float>> images;
        std::vector<Button*> imageless;
        for (const Visible& v : buttons) {
            if (auto* img = v.button->gameObject().GetComponent<Image>(); img && img->enabled()) {
                images.emplace_back(img, img->color.a);
                img->color.a = 0;
            } else {
                imageless.push_back(v.button);
                v.button->SetEnabled(false);
            }
        }
        Pixels without = Redraw();
        for (auto [img, a] : images) img->color.a = a;
        for (Button* b : imageless) b->SetEnabled(true);
        for (const Visible& v : buttons)
            for (Text* t : v.labels) t->SetEnabled(true);

        for (const Visible& v : buttons) {
            Rect s = events().CanvasToScreen({v.centre.x, v.centre.y, 0, 0});
            int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
            Pixels::Rgba got = with.At(x, y), under = without.At(x, y);
            Pixels::Rgba want = Over(under, v.fill, v.fill.a);
            const std::string name = v.button->gameObject().name();
            EXPECT_GE(Distance(got, under), 8) << scene << ": button " << name << " at (" << x
                                               << "," << y << ") looks like what lies beneath it";
            EXPECT_LE(Distance(got, want), 4)
                << scene << ": button " << name << " at (" << x << "," << y << ") is ("
                << int(got.r) << "," << int(got.g) << "," << int(got.b) << "), want ("
                << int(want.r) << "," << int(want.g) << "," << int(want.b) << ")";
        }
    }

    // The frame is not blank; screenshot; the visible buttons are where the model puts them.
    // Returns the buttons checked.
    std::vector<Visible> CheckScene(const Pixels& px, const char* scene, const char* png) {
        EXPECT_EQ(px.width, presenter->width());
        EXPECT_TRUE(Window::WritePng(Artifact(png), px));
        EXPECT_GT(DistinctColours(px), 3u) << scene << ": the frame is (nearly) blank";
        std::vector<Visible> buttons = VisibleButtons();
        std::string names;
        for (const Visible& v : buttons) names += " " + v.button->gameObject().name();
        std::printf("%s: %zu distinct colours; buttons checked:%s\n", scene, DistinctColours(px),
                    names.empty() ? " none" : names.c_str());
        CheckButtons(buttons, scene);
        return buttons;
    }

    void Click(Vector2 canvas) {
        Rect s = events().CanvasToScreen({canvas.x, canvas.y, 0, 0});
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(s.x);
            e.button.y = static_cast<int>(s.y);
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        Step();
    }
    void PushMouse(Uint32 type, Vector3 screen) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONUP ? SDL_RELEASED : SDL_PRESSED;
        e.button.x = static_cast<int>(screen.x);
        e.button.y = static_cast<int>(presenter->height() - screen.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST_F(GameRoad, ScenesDrawTheirControlsAndAClickPressesARealButton) {
    // "Splash" shows for its first frame, then hands over to "Corvanel".
    engine->LoadScene("Splash");
    Pixels splash = Step();
    ASSERT_TRUE(engine->IsSceneLoaded("Splash"));
    CheckScene(splash, "Splash", "splash.png");

    RunUntilLoaded("Corvanel");
    CheckScene(Step(), "Corvanel", "corvanel.png");

    engine->LoadScene("MainMenu");
    RunUntilLoaded("MainMenu");
    CheckScene(Step(), "MainMenu", "mainmenu.png");

    engine->LoadScene("GameScene");
    RunUntilLoaded("GameScene", 600, 0);
    SceneObject* ground = engine->FindPath("Ground");
    SceneObject* turret = engine->FindPath("Turret");
    ASSERT_TRUE(ground && turret);
    Transform* head =
        turret->transform().childCount() > 0 ? &turret->transform().GetChild(0) : nullptr;
    ASSERT_TRUE(head);
    // Play for a while: the countdown runs out, enemies walk in, and the player holds the
    // mouse on the field to the right of the turret so it turns and fires.
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam);
    const Vector3 aim = turret->transform().position() + Vector3{9, 0, 14};
    PushMouse(SDL_MOUSEBUTTONDOWN, cam->WorldToScreenPoint(aim));
    Pixels game;
    for (int i = 0; i < 6 * 60; ++i) game = Step();
    const float yaw = Yaw(*head);
    EXPECT_GT(yaw, 15.0f) << "the turret head turned towards the held point";
    EXPECT_LT(yaw, 60.0f);
    std::vector<Visible> buttons = CheckScene(game, "GameScene", "gamescene.png");
    PushMouse(SDL_MOUSEBUTTONUP, cam->WorldToScreenPoint(aim));
    Step();

    // The ground is drawn in its colour where the camera sees it (away from everything else).
    Pixels px = Redraw();
    Vector3 g = cam->WorldToScreenPoint(ground->transform().position() + Vector3{-12, 0, -19});
    Color gc = ground->GetComponent<ShapeRenderer>()->color;
    EXPECT_LE(Distance(px.At(static_cast<int>(g.x), static_cast<int>(px.height - g.y)),
                       Over({0, 0, 0, 255}, gc, 1)),
              4)
        << "ground colour";

    // Down to the last life the scene sets the low-health material breathing: the red
    // vignette then tints the screen's edge.
    ShapeRenderer* lowHealth = nullptr;
    for (ShapeRenderer* r : engine->FindObjectsOfType<ShapeRenderer>(false))
        if (r->kind == "screen.lowhealth") lowHealth = r;
    ASSERT_TRUE(lowHealth && lowHealth->material);
    const Pixels::Rgba edgeBefore = px.At(0, px.height / 2);
    lowHealth->material->SetFloat("_BreathFrequency", 2);
    for (int i = 0; i < 15; ++i) Step();  // a quarter of a second: near the pulse's peak
    Pixels pulsing = Redraw();
    EXPECT_TRUE(Window::WritePng(Artifact("gamescene_lowhealth.png"), pulsing));
    const Pixels::Rgba edge = pulsing.At(0, px.height / 2);
    EXPECT_GT(edge.r - edge.g, edgeBefore.r - edgeBefore.g + 30) << "the edge turns red";
    lowHealth->material->SetFloat("_BreathFrequency", 0);

    // A click on a usable button through SDL's queue runs its onClick once.
    Visible* usable = nullptr;
    for (Visible& v : buttons)
        if (v.button->IsInteractable()) {
            usable = &v;
            break;
        }
    ASSERT_TRUE(usable) << "the game scene shows no usable button";
    int clicks = 0;
    usable->button->onClick.AddListener([&] { ++clicks; });
    Click(usable->centre);
    EXPECT_EQ(clicks, 1) << usable->button->gameObject().name();
}

TEST_F(GameRoad, TheCarouselsDotsShowTheCurrentPage) {
    engine->LoadScene("MainMenu");
    RunUntilLoaded("MainMenu");
    if (SceneObject* tutorial = engine->FindPath("OverlayCanvas/TutorialPanel"))
        tutorial->SetActive(false);
    PanelManager::Open("main");
    const std::string dots = "MenuCanvas/MainPanel/Container/Carousel/Dots/Dot";
    const std::string next = "MenuCanvas/MainPanel/Container/Carousel/NextButton";
    // The dot that differs from the other two, or -1 when none or more than one does.
    auto current = [&] {
        const Pixels px = Step();
        std::vector<Pixels::Rgba> at;
        for (int i = 1; i <= 3; ++i) {
            SceneObject* dot = engine->FindPath(dots + std::to_string(i));
            EXPECT_TRUE(dot);
            if (!dot) return -2;
            const Rect r = ScreenRectOf(*dot);
            at.push_back(
                px.At(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2)));
        }
        int odd = -1;
        for (int i = 0; i < 3; ++i) {
            const int a = (i + 1) % 3, b = (i + 2) % 3;
            if (Distance(at[a], at[b]) <= 4 && Distance(at[i], at[a]) >= 40) odd = i;
        }
        return odd;
    };
    EXPECT_EQ(current(), 0);
    SceneObject* button = engine->FindPath(next);
    ASSERT_TRUE(button);
    const Rect r = button->GetComponent<RectTransform>()->WorldRect();
    Click({r.x + r.width / 2, r.y + r.height / 2});
    for (int i = 0; i < 40; ++i) Step();  // the page slides over
    EXPECT_EQ(current(), 1);
}

// The gap between two canvas rectangles (0 when they touch or overlap).
float Gap(const Rect& a, const Rect& b) {
    const float gx = std::max({0.0f, a.x - (b.x + b.width), b.x - (a.x + a.width)});
    const float gy = std::max({0.0f, a.y - (b.y + b.height), b.y - (a.y + a.height)});
    return std::max(gx, gy);
}

bool HasLetter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Screen pixels inside `r` (canvas units) that differ between two frames.
int Changed(const Pixels& a, const Pixels& b, const Rect& screen) {
    int n = 0;
    for (int y = static_cast<int>(screen.y); y < screen.y + screen.height; ++y)
        for (int x = static_cast<int>(screen.x); x < screen.x + screen.width; ++x)
            if (Distance(a.At(x, y), b.At(x, y)) > 24) ++n;
    return n;
}

TEST_F(GameRoad, EveryBarAndCounterOnTheGameScreenSaysWhatItIs) {
    engine->LoadScene("GameScene");
    RunUntilLoaded("GameScene", 600, 5);
    SceneObject* hud = engine->FindPath("Canvas_Game");
    ASSERT_TRUE(hud);
    // Everything that shows only now and then is shown: the countdown and every powerup timer.
    SceneObject* panel = engine->FindPath("Canvas_Game/WaveCounterPanel");
    SceneObject* timers = engine->FindPath("Canvas_Game/PowerupTimers");
    ASSERT_TRUE(panel && timers);
    panel->SetActive(true);
    for (SceneObject* t : timers->transform().children()) {
        t->SetActive(true);
        t->GetComponent<Image>()->fillAmount = 0.5f;
    }
    for (const char* counter :
         {"Canvas_Game/WaveCounterPanel/CountdownText", "Canvas_Game/WaveText"})
        if (SceneObject* o = engine->FindPath(counter); o && o->GetComponent<Text>()->text.empty())
            o->GetComponent<Text>()->text = "3";

    // Indicators: bars, filled images and texts that hold only a number. Captions: texts with
    // words that are not a button's caption.
    struct Item {
        SceneObject* object;
        Rect rect;
    };
    std::vector<Item> indicators, captions;
    for (const auto& item : events().CollectDrawList()) {
        SceneObject& o = *item.object;
        bool onHud = false;
        for (Transform* t = &o.transform(); t; t = t->parent())
            onHud = onHud || &t->gameObject() == hud;
        if (!onHud) continue;
        auto* text = o.GetComponent<Text>();
        auto* image = o.GetComponent<Image>();
        if (o.GetComponent<Slider>() || (image && image->type == Image::Type::Filled) ||
            (text && !text->text.empty() && !HasLetter(text->text)))
            indicators.push_back({&o, item.rect});
        else if (text && HasLetter(text->text) && !o.GetComponentInParent<Button>())
            captions.push_back({&o, item.rect});
    }
    ASSERT_GE(indicators.size(), 2u + 5u + 3u) << "two bars, five timers, three counters";

    // Each indicator has a caption of its own right beside it.
    std::map<SceneObject*, std::string> owner;
    for (const Item& ind : indicators) {
        const Item* nearest = nullptr;
        for (const Item& c : captions)
            if (!nearest || Gap(ind.rect, c.rect) < Gap(ind.rect, nearest->rect)) nearest = &c;
        const std::string name = ind.object->name();
        ASSERT_TRUE(nearest) << name;
        EXPECT_LE(Gap(ind.rect, nearest->rect), 40) << name << " has no caption beside it";
        auto [it, fresh] = owner.emplace(nearest->object, name);
        EXPECT_TRUE(fresh) << name << " and " << it->second << " share the caption \""
                           << nearest->object->GetComponent<Text>()->text << "\"";
    }

    // And the captions are drawn: each one's rectangle changes when it is hidden.
    Step();
    Pixels with = Redraw();
    EXPECT_TRUE(Window::WritePng(Artifact("gamescene_captions.png"), with));
    for (auto& [caption, name] : owner) caption->GetComponent<Text>()->SetEnabled(false);
    Pixels without = Redraw();
    for (auto& [caption, name] : owner) {
        caption->GetComponent<Text>()->SetEnabled(true);
        const Rect r = caption->GetComponent<RectTransform>()->WorldRect();
        EXPECT_GT(Changed(with, without, events().CanvasToScreen(r)), 10)
            << "the caption of " << name << " is not drawn";
    }
}

TEST_F(GameRoad, ShowPasswordButtonsSayWhatAPressDoes) {
    engine->LoadScene("Corvanel");
    RunUntilLoaded("Corvanel", 600, 2);
    for (const char* path : {"Canvas/Hub", "Canvas/CreateWalletScreen/MnemonicScreen"})
        if (SceneObject* o = engine->FindPath(path)) o->SetActive(false);
    for (const char* path :
         {"Canvas/CreateWalletScreen", "Canvas/CreateWalletScreen/PasswordScreen"}) {
        SceneObject* o = engine->FindPath(path);
        ASSERT_TRUE(o) << path;
        o->SetActive(true);
    }
    Step();
    struct Eye {
        const char* button;
        const char* field;
    };
    for (const Eye& eye : {Eye{"PasswordEyeButton", "PasswordField"},
                           Eye{"ConfirmEyeButton", "ConfirmPasswordField"}}) {
        SCOPED_TRACE(eye.button);
        const std::string at = std::string("Canvas/CreateWalletScreen/PasswordScreen/");
        SceneObject* button = engine->FindPath(at + eye.button);
        SceneObject* label = engine->FindPath(at + eye.button + "/Label");
        SceneObject* field = engine->FindPath(at + eye.field);
        ASSERT_TRUE(button && label && field);
        auto* input = field->GetComponent<InputField>();
        input->SetText("Secret#12");
        Step();
        EXPECT_EQ(label->GetComponent<Text>()->text, "Show");
        EXPECT_EQ(input->DisplayText(), "*********");
        // The caption is drawn on the button.
        Pixels with = Redraw();
        label->GetComponent<Text>()->SetEnabled(false);
        Pixels without = Redraw();
        label->GetComponent<Text>()->SetEnabled(true);
        const Rect r = button->GetComponent<RectTransform>()->WorldRect();
        EXPECT_GT(Changed(with, without, events().CanvasToScreen(r)), 10);
        // A press shows the password, and the button now offers to hide it.
        Click({r.x + r.width / 2, r.y + r.height / 2});
        Step();
        EXPECT_EQ(input->DisplayText(), "Secret#12");
        EXPECT_EQ(label->GetComponent<Text>()->text, "Hide");
        Click({r.x + r.width / 2, r.y + r.height / 2});
        Step();
        EXPECT_EQ(label->GetComponent<Text>()->text, "Show");
    }
}

// Relative luminance and contrast ratio of two pixels (sRGB), as legibility guides count it.
double Luminance(Pixels::Rgba p) {
    auto lin = [](std::uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}
double Contrast(Pixels::Rgba a, Pixels::Rgba b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Inside a control drawn on screen (`r` in screen pixels, a few pixels in from its edge): the
// colour most of it shows (its fill) and the pixel that stands out most from that (its ink).
struct Inked {
    Pixels::Rgba fill, ink;
    double contrast = 1;
};
Inked InkIn(const Pixels& px, const Rect& r) {
    std::map<std::uint32_t, int> count;
    const int x0 = static_cast<int>(r.x) + 4, x1 = static_cast<int>(r.x + r.width) - 4;
    const int y0 = static_cast<int>(r.y) + 4, y1 = static_cast<int>(r.y + r.height) - 4;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto p = px.At(x, y);
            ++count[p.r << 16 | p.g << 8 | p.b];
        }
    Inked out;
    if (count.empty()) return out;
    const auto most = std::max_element(count.begin(), count.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                      })->first;
    out.fill = {static_cast<std::uint8_t>(most >> 16), static_cast<std::uint8_t>(most >> 8),
                static_cast<std::uint8_t>(most), 255};
    out.ink = out.fill;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (const double c = Contrast(px.At(x, y), out.fill); c > out.contrast) {
                out.contrast = c;
                out.ink = px.At(x, y);
            }
    return out;
}

TEST_F(GameRoad, TypedTextCaretAndPlaceholderStandOutFromTheirField) {
    engine->LoadScene("Corvanel");
    RunUntilLoaded("Corvanel", 600, 2);
    const std::string at = "Canvas/CreateWalletScreen/";
    for (const char* path : {"Canvas/Hub", "Canvas/CreateWalletScreen/MnemonicScreen"})
        engine->FindPath(path)->SetActive(false);
    for (const char* path :
         {"Canvas/CreateWalletScreen", "Canvas/CreateWalletScreen/WalletNameScreen"})
        engine->FindPath(path)->SetActive(true);
    SceneObject* nameObj = engine->FindPath(at + "WalletNameScreen/WalletNameField");
    SceneObject* emailObj = engine->FindPath(at + "WalletNameScreen/EmailField");
    ASSERT_TRUE(nameObj && emailObj);
    auto* name = nameObj->GetComponent<InputField>();
    auto* email = emailObj->GetComponent<InputField>();
    name->SetText("Wallet7");
    email->SetText("");
    Step();
    const Pixels px = Redraw();
    EXPECT_TRUE(Window::WritePng(Artifact("typed_text.png"), px));
    const Inked typed = InkIn(px, ScreenRectOf(*nameObj));
    const Inked placeholder = InkIn(px, ScreenRectOf(*emailObj));
    EXPECT_GE(typed.contrast, 4.5) << "typed text against its field";
    EXPECT_GE(placeholder.contrast, 3.0) << "the placeholder is readable";
    EXPECT_GE(Contrast(typed.ink, placeholder.ink), 1.5) << "and does not look typed";

    // The caret in an empty focused field: a stroke as readable as typed text (it blinks, so
    // frames are drawn until it shows).
    email->isFocused = true;
    Rect field = ScreenRectOf(*emailObj);
    const Rect caretColumn{field.x + 2, field.y, field.height * 0.3f, field.height};
    double caret = 1;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         caret < 4.5 && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        const Pixels f = Redraw();
        const Inked k = InkIn(f, caretColumn);
        caret = Contrast(k.ink, typed.fill);
    }
    EXPECT_GE(caret, 4.5) << "the caret against its field";
}

TEST_F(GameRoad, FeedbackRatingsAreReadableBesideTheirBoxes) {
    engine->LoadScene("MainMenu");
    RunUntilLoaded("MainMenu");
    engine->FindPath("OverlayCanvas/TutorialPanel")->SetActive(false);
    engine->FindPath("OverlayCanvas/FeedbackScreen")->SetActive(true);
    Step();
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        SceneObject* toggle =
            engine->FindPath("OverlayCanvas/FeedbackScreen/Form/Visual" + std::to_string(i));
        ASSERT_TRUE(toggle);
        Text* label = toggle->transform().GetChild(0).gameObject().GetComponent<Text>();
        ASSERT_TRUE(label);
        const Rect r = ScreenRectOf(*toggle);
        const float side = r.height * 0.8f;  // the check box, square, at the left end
        const Rect box{r.x, r.y, r.height * 0.1f + side + 2, r.height};
        const Rect beside{box.x + box.width, r.y, r.width - box.width, r.height};
        const Pixels with = Redraw();
        label->SetEnabled(false);
        const Pixels without = Redraw();
        label->SetEnabled(true);
        EXPECT_EQ(Changed(with, without, box), 0) << "the number is drawn over its check box";
        EXPECT_GE(InkIn(with, beside).contrast, 4.5) << "the number against the toggle";
    }
}

// Each text drawn on the screen just drawn: at least 12 px (the smallest size read without
// effort on a desktop screen at arm's length), and inside its
// rectangle at the size it was drawn (what is typed into a field may run longer: the field
// then shows its end).
void ExpectTextsReadable(const Presenter& presenter, const std::string& screen) {
    for (const Window::DrawnText& t : presenter.DrawnTexts()) {
        const std::string who = t.object ? t.object->name() : "?";
        EXPECT_GE(t.size, 12 - 0.01f) << screen << ": " << who << " is smaller than 12 px";
        if (!t.object || !t.object->GetComponent<InputField>()) {
            EXPECT_TRUE(t.fits) << screen << ": the text of " << who
                                << " does not fit its rectangle";
        }
    }
}

// The player's screens, each put up as the game shows it with its fields filled in (a pasted
// phrase, a long feedback text): `check` sees each one drawn, and it is saved as
// <prefix><window size>_<screen>.png.
class Screens : public GameRoad {
protected:
    void Walk(const std::string& prefix,
              const std::function<void(const std::string&, const Pixels&)>& check) {
        auto show = [&](std::initializer_list<const char*> on,
                        std::initializer_list<const char*> off) {
            for (const char* p : off)
                if (SceneObject* o = engine->FindPath(p)) o->SetActive(false);
            for (const char* p : on) {
                SceneObject* o = engine->FindPath(p);
                ASSERT_TRUE(o) << p;
                o->SetActive(true);
            }
        };
        auto field = [&](const std::string& path, const std::string& text, bool focus = false) {
            SceneObject* o = engine->FindPath(path);
            ASSERT_TRUE(o) << path;
            o->GetComponent<InputField>()->SetText(text);
            o->GetComponent<InputField>()->isFocused = focus;
        };
        auto shot = [&](const std::string& name) {
            Step();
            const Pixels px = Redraw();
            EXPECT_TRUE(Window::WritePng(Artifact(prefix + std::to_string(px.width) + "x" +
                                                  std::to_string(px.height) + "_" + name + ".png"),
                                         px));
            check(name, px);
        };
        const std::string phrase =
            "abandon ability able about above absent absorb abstract absurd abuse access accident";

        engine->LoadScene("Corvanel");
        RunUntilLoaded("Corvanel", 600, 2);
        shot("wallets");
        show({"Canvas/CreateWalletScreen"}, {"Canvas/Hub"});
        shot("create_phrase");
        const std::string create = "Canvas/CreateWalletScreen/";
        show({"Canvas/CreateWalletScreen/WalletNameScreen"},
             {"Canvas/CreateWalletScreen/MnemonicScreen"});
        field(create + "WalletNameScreen/WalletNameField", "Wallet7", true);
        field(create + "WalletNameScreen/EmailField", "player@example.org");
        engine->FindPath(create + "WalletNameScreen/EmailNotice")->GetComponent<Text>()->text =
            "Cannot reach the server at http://127.0.0.1:8080: check the connection and try again.";
        shot("create_name");
        show({"Canvas/CreateWalletScreen/PasswordScreen"},
             {"Canvas/CreateWalletScreen/WalletNameScreen"});
        field(create + "PasswordScreen/PasswordField", "Secret#12");
        field(create + "PasswordScreen/ConfirmPasswordField", "Secret#1", true);
        shot("create_password");
        show({"Canvas/CreateWalletScreen/VerificationScreen"},
             {"Canvas/CreateWalletScreen/PasswordScreen"});
        field(create + "VerificationScreen/CodeField", "123456", true);
        shot("create_code");
        show({"Canvas/ImportScreen"}, {"Canvas/CreateWalletScreen"});
        field("Canvas/ImportScreen/ImportWalletPanel/WalletNameField", "Imported1");
        field("Canvas/ImportScreen/ImportWalletPanel/MnemonicField", phrase + " " + phrase, true);
        shot("import");
        show({"Canvas/DashboardPanel"}, {"Canvas/ImportScreen"});
        shot("dashboard");

        engine->LoadScene("MainMenu");
        RunUntilLoaded("MainMenu");
        show({}, {"OverlayCanvas/TutorialPanel"});  // shown on a first start
        PanelManager::Open("auth");
        field("MenuCanvas/AuthPanel/Container/UsernameInput", "player_one", true);
        shot("sign_in");
        PanelManager::Open("main");
        shot("menu");
        show({"OverlayCanvas/FeedbackScreen"}, {});
        SceneObject* rating = engine->FindPath("OverlayCanvas/FeedbackScreen/Form/Visual3");
        ASSERT_TRUE(rating);
        rating->GetComponent<Toggle>()->SetIsOn(true);
        std::string longText;
        for (int i = 0; i < 12; ++i)
            longText += "The waves get hard quickly and I would like more powerups. ";
        field("OverlayCanvas/FeedbackScreen/Form/FeedbackInput", longText, true);
        shot("feedback");
        show({"OverlayCanvas/SettingsScreen"}, {"OverlayCanvas/FeedbackScreen"});
        shot("settings");
        show({"OverlayCanvas/TutorialPanel"}, {"OverlayCanvas/SettingsScreen"});
        shot("tutorial");
        show({}, {"OverlayCanvas/TutorialPanel"});

        engine->LoadScene("GameScene");
        RunUntilLoaded("GameScene", 600, 5);
        for (SceneObject* t :
             engine->FindPath("Canvas_Game/PowerupTimers")->transform().children()) {
            t->SetActive(true);
            t->GetComponent<Image>()->fillAmount = 0.5f;
        }
        shot("game");
        show({"Canvas_Game Over"}, {});
        shot("game_over");
    }
};

TEST_F(Screens, EveryTextIsReadableAndInsideItsRectangle) {
    Walk("screen_",
         [&](const std::string& name, const Pixels&) { ExpectTextsReadable(*presenter, name); });
}

// Maximised on a wide screen (CTest: window.wm_1920x1080, with a window manager): the canvas
// keeps its 9:16 shape in the middle and nothing of any screen (the world, the carousel's
// pages, the game-over dimming) reaches the bars beside it, which stay black.
class Letterbox : public Screens {
protected:
    void SetUp() override {
        const char* wm = std::getenv("KV_WM");
        if (!wm || !*wm) GTEST_SKIP() << "needs a window manager to maximise the window";
        Screens::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        ASSERT_TRUE(window);
        SDL_MaximizeWindow(window);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (std::chrono::steady_clock::now() < end &&
               !(presenter->width() * 16 > presenter->height() * 9 + 64)) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(presenter->width() * 16, presenter->height() * 9 + 64)
            << "the window did not maximise: " << presenter->width() << "x" << presenter->height();
    }
};

TEST_F(Letterbox, NothingIsDrawnBesideTheCanvas) {
    Walk("letterbox_", [&](const std::string& name, const Pixels& px) {
        const Rect canvas =
            events().CanvasToScreen({0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight});
        ASSERT_GT(canvas.x, 50) << "bars beside the canvas";
        int outside = 0, lit = 0;
        for (int y = 0; y < px.height; y += 2)
            for (int x = 0; x < px.width; ++x) {
                if (x >= canvas.x - 1 && x <= canvas.x + canvas.width + 1) continue;
                ++outside;
                const auto p = px.At(x, y);
                if (p.r > 2 || p.g > 2 || p.b > 2) ++lit;
            }
        EXPECT_GT(outside, 0);
        EXPECT_EQ(lit, 0) << name << ": pixels drawn beside the canvas";
        ExpectTextsReadable(*presenter, name);
    });
}

}  // namespace
