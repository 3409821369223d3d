/*
 * Steps the scene controller through loads, unloads and reloads at a fixed frame time and checks
 * the loading screen, the loaded scenes, the events and the console text. The fixture registers
 * four scenes that count how often they are built and records each load and unload event by name.
 * LoadScene starts a routine that runs its first part within the call and goes on with each tick,
 * so tests either tick by hand to see single frames or let a load settle. Fade time, screen
 * template and persistent scenes are set before the load that uses them. The last test uses no
 * controller and checks two components that load a scene through the engine directly.
 */
#include "game/frame/scene_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/frame/start_components.h"

using Game::Utility::SceneController;

namespace {

// With the fade duration of 0.1 used below, one frame is 0.05 / 0.1, or half a fade.
constexpr float kDt = 0.05f;

// Picks what the test screen contains. The defaults give a complete screen, so ScreenTemplate({})
// is the normal case and a test names only what it leaves out.
struct ScreenParts {
    bool group = true;
    bool slider = true;
    bool hiddenParts = false;  // a group and a slider that sit on an inactive child only
};

Engine::TemplateRef ScreenTemplate(ScreenParts parts) {
    // The parts are captured by value because the builder runs later, when the controller needs a
    // screen, and again if the screen has to be remade.
    return Engine::MakeTemplate("Loading", [parts](Engine::SceneObject& root) {
        if (parts.group) root.AddComponent<Engine::CanvasGroup>().alpha = 0;
        // The bar sits on a child and the group on the root, so the controller must search below
        // the root to find the slider.
        if (parts.slider) root.engine().CreateObject("Bar", &root).AddComponent<Engine::Slider>();
        if (parts.hiddenParts) {
            Engine::SceneObject& hidden = root.engine().CreateObject("Hidden", &root);
            hidden.AddComponent<Engine::CanvasGroup>().alpha = 0;
            hidden.AddComponent<Engine::Slider>();
            // Switching off the child hides both of its components from a search that covers
            // active objects only.
            hidden.SetActive(false);
        }
    });
}

class SceneControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name is copied into each builder, since the loop variable is gone by the time a
        // scene is built.
        for (std::string name : {"A", "B", "P", "Q"})
            engine.RegisterScene(name, [this, name](Engine::Engine& e) {
                ++builds[name];
                e.CreateObject(name + "Root");
            });
        controller = &engine.CreateObject("Controller").AddComponent<SceneController>();
        controller->OnSceneLoaded.Subscribe([this](const std::string& n) { loaded.push_back(n); });
        controller->OnSceneUnloaded.Subscribe(
            [this](const std::string& n) { unloaded.push_back(n); });
        // Gives the engine a last frame time of kDt. The first fade pass runs inside LoadScene and
        // uses that value, so the expected alphas depend on this tick.
        engine.Tick(kDt);
    }
    // Null both when no screen has been made and when the screen has no group on its root; tests
    // that read alpha directly need a complete template.
    Engine::CanvasGroup* group() const {
        auto* s = controller->loadingScreenInstance();
        return s ? s->GetComponent<Engine::CanvasGroup>() : nullptr;
    }
    int Count(const std::string& text) { return engine.console().Count(text); }
    std::vector<std::string> LoadedNames() const {
        std::vector<std::string> out;
        for (auto& s : engine.LoadedScenes()) out.push_back(s.name());
        return out;
    }
    // Twenty frames are one second of engine time, well past the seven ticks that a load with two
    // 0.1 fades takes in the frame table below.
    void LoadAndSettle(const std::string& name, bool additive = false) {
        controller->LoadScene(name, additive);
        for (int i = 0; i < 20; ++i) engine.Tick(kDt);
    }

    Engine::Engine engine;
    SceneController* controller = nullptr;
    std::map<std::string, int> builds;
    std::vector<std::string> loaded, unloaded;
};

TEST_F(SceneControllerTest, LoadRunsFadeInLoadFadeOutThenEventFrameByFrame) {
    controller->SetFadeDuration(0.1f);
    controller->SetLoadingScreenTemplate(ScreenTemplate({}));
    controller->LoadScene("A");

    // One row per frame: alpha, bar value, screen active, scene A loaded, events so far.
    struct Row {
        float alpha;
        float bar;
        bool active;
        bool sceneLoaded;
        std::size_t events;
    };
    // Reads the state as it stands now. It may only be called after LoadScene, which makes the
    // screen that the group and the bar belong to.
    auto row = [&] {
        return Row{group()->alpha, controller->progressBar()->value(),
                   controller->loadingScreenInstance()->activeSelf(), engine.IsSceneLoaded("A"),
                   loaded.size()};
    };
    // The event count stays 0 until the last row although the scene is already there two rows
    // earlier: listeners are told only once the screen is hidden.
    std::vector<Row> expected = {
        {0.5f, 0, true, false, 0},  // call: first fade pass with the last frame's delta
        {1.0f, 0, true, false, 0},  // fade reaches the target
        {1.0f, 0, true, false, 0},  // fade ends; load starts, bar 0
        {1.0f, 0.5f, true, false, 0},
        {1.0f, 1.0f, true, false, 0},  // progress 0.9: bar full, activation allowed
        {0.5f, 1.0f, true, true, 0},   // activated; fade-out starts
        {0.0f, 1.0f, true, true, 0},
        {0.0f, 1.0f, false, true, 1},  // fade-out ends: hidden, then the event
    };
    for (std::size_t frame = 0; frame < expected.size(); ++frame) {
        // Row 0 is the state straight after the call, before any tick, so frame n is reached after
        // n ticks.
        if (frame > 0) engine.Tick(kDt);
        Row r = row();
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_FLOAT_EQ(r.alpha, expected[frame].alpha);
        EXPECT_FLOAT_EQ(r.bar, expected[frame].bar);
        EXPECT_EQ(r.active, expected[frame].active);
        EXPECT_EQ(r.sceneLoaded, expected[frame].sceneLoaded);
        EXPECT_EQ(r.events, expected[frame].events);
    }
    EXPECT_EQ(loaded, std::vector<std::string>{"A"});
    // A single-mode load replaces the old scene halfway through the routine, and the screen has to
    // survive that to fade out.
    EXPECT_TRUE(controller->loadingScreenInstance()->IsKeptAcrossLoads());
}

TEST_F(SceneControllerTest, FadeTakesUnscaledTimeAndStartsFromCurrentAlpha) {
    controller->SetFadeDuration(0.1f);
    controller->SetLoadingScreenTemplate(ScreenTemplate({}));
    // Stops scaled time completely, so a fade that used it would never move from its starting
    // alpha.
    engine.time().timeScale = 0;
    controller->LoadScene("A");
    EXPECT_FLOAT_EQ(group()->alpha, 0.5f) << "a paused game still fades";
    for (int i = 0; i < 20; ++i) engine.Tick(kDt);
    EXPECT_EQ(loaded.size(), 1u);

    group()->alpha = 0.5f;  // a fade starts from whatever alpha the group has
    controller->LoadScene("B");
    // The remaining distance is spread over the full duration: from 0.5 to 1, half a fade adds
    // 0.25 and gives 0.75. A fixed speed would already have reached 1.
    EXPECT_FLOAT_EQ(group()->alpha, 0.75f);
}

// With no fade to wait for, the whole load takes three ticks: bar at half, bar full, then scene,
// hidden screen and event together.
TEST_F(SceneControllerTest, ZeroFadeDurationSetsAlphaAtOnceWithoutWaitingAFrame) {
    controller->SetFadeDuration(0);
    controller->SetLoadingScreenTemplate(ScreenTemplate({}));
    controller->LoadScene("A");
    EXPECT_FLOAT_EQ(group()->alpha, 1);
    EXPECT_FLOAT_EQ(controller->progressBar()->value(), 0) << "the load started in the same call";
    engine.Tick(kDt);
    EXPECT_FLOAT_EQ(controller->progressBar()->value(), 0.5f);
    engine.Tick(kDt);
    EXPECT_FLOAT_EQ(controller->progressBar()->value(), 1);
    engine.Tick(kDt);
    EXPECT_TRUE(engine.IsSceneLoaded("A"));
    EXPECT_FLOAT_EQ(group()->alpha, 0);
    EXPECT_FALSE(controller->loadingScreenInstance()->activeSelf());
    EXPECT_EQ(loaded.size(), 1u) << "the event comes in the frame the load is done";
}

TEST_F(SceneControllerTest, WithoutTemplateEachLoadLogsAnErrorAndRunsBare) {
    controller->LoadScene("A");
    engine.Tick(kDt);
    engine.Tick(kDt);
    // Two ticks are not enough even without fades; the scene and its event arrive with the third.
    EXPECT_TRUE(loaded.empty());
    engine.Tick(kDt);
    EXPECT_EQ(loaded, std::vector<std::string>{"A"}) << "event in the first frame the load is done";
    LoadAndSettle("B");
    // One error for each of the two loads. The fade message stays at 0 because a load without a
    // screen never gets as far as trying to fade.
    EXPECT_EQ(Count("Loading screen template is not assigned."), 2);
    EXPECT_EQ(Count("Loading screen instance is null. Skipping fade."), 0);
    EXPECT_EQ(controller->loadingScreenInstance(), nullptr);
}

TEST_F(SceneControllerTest, ScreenWithoutCanvasGroupIsShownAndHiddenWithTwoWarningsPerLoad) {
    controller->SetFadeDuration(0.1f);
    // The slider is still present, so only the group's messages are in play here.
    controller->SetLoadingScreenTemplate(ScreenTemplate({.group = false}));
    controller->LoadScene("A");
    EXPECT_TRUE(controller->loadingScreenInstance()->activeSelf());
    for (int i = 0; i < 10; ++i) engine.Tick(kDt);
    EXPECT_FALSE(controller->loadingScreenInstance()->activeSelf());
    // One warning comes from the fade-in and one from the fade-out. The second load adds two more,
    // which makes the 4 below.
    EXPECT_EQ(Count("FadeLayer not found in loading screen. Skipping fade."), 2);
    LoadAndSettle("B");
    EXPECT_EQ(Count("FadeLayer not found in loading screen. Skipping fade."), 4);
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneControllerTest, ScreenWithoutSliderWarnsOnceWhenMadeAndLoadsWithoutBar) {
    controller->SetFadeDuration(0.1f);
    controller->SetLoadingScreenTemplate(ScreenTemplate({.slider = false}));
    LoadAndSettle("A");
    LoadAndSettle("B");
    // Two loads but one warning, because the bar is looked up when the screen is made and the
    // second load reuses that screen.
    EXPECT_EQ(Count("Progress bar not found in loading screen template."), 1);
    EXPECT_EQ(controller->progressBar(), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SceneControllerTest, GroupAndSliderOfAnInactiveChildAreNotUsed) {
    controller->SetFadeDuration(0.1f);
    controller->SetLoadingScreenTemplate(
        ScreenTemplate({.group = false, .slider = false, .hiddenParts = true}));
    LoadAndSettle("A");
    EXPECT_EQ(controller->progressBar(), nullptr);
    EXPECT_EQ(Count("Progress bar not found in loading screen template."), 1);
    EXPECT_EQ(Count("FadeLayer not found in loading screen. Skipping fade."), 2);
    EXPECT_FALSE(controller->loadingScreenInstance()->activeSelf());
    EXPECT_EQ(loaded, std::vector<std::string>{"A"});
}

TEST_F(SceneControllerTest, ScreenIsMadeOnceAndRemadeWhenDestroyed) {
    controller->SetFadeDuration(0);
    controller->SetLoadingScreenTemplate(ScreenTemplate({}));
    controller->LoadScene("A");
    controller->LoadScene("B");  // a second load alongside the first uses the same screen
    for (int i = 0; i < 10; ++i) engine.Tick(kDt);
    // Each screen made from this template has exactly one group, so the number of groups equals
    // the number of screens.
    EXPECT_EQ(engine.FindObjectsOfType<Engine::CanvasGroup>().size(), 1u);
    EXPECT_EQ(loaded.size(), 2u);

    // The Ref turns false once the object is destroyed, which lets the test tell the old screen
    // from the one the next load makes.
    Engine::Ref<Engine::SceneObject> first = controller->loadingScreenInstance();
    engine.Destroy(*first);
    engine.Tick(kDt);
    LoadAndSettle("A");
    EXPECT_FALSE(first);
    ASSERT_NE(controller->loadingScreenInstance(), nullptr);
    // The remade screen had its bar looked up again and found; a count of 1 would mean the search
    // had failed for one of the two screens.
    EXPECT_EQ(Count("Progress bar not found in loading screen template."), 0);
}

TEST_F(SceneControllerTest, PersistentScenesAreRequestedAfterEachLoadUnlessLoaded) {
    controller->SetFadeDuration(0);
    controller->SetPersistentScenes({"P", "Q"});
    LoadAndSettle("A");
    // The requested scene comes first and the persistent ones follow it, so a persistent scene is
    // never in place before the load that brought it in.
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"A", "P", "Q"})) << "in list order";

    LoadAndSettle("B", /*additive=*/true);
    EXPECT_EQ(builds["P"], 1) << "still loaded after an additive load: not requested again";

    LoadAndSettle("A");
    // The single-mode load removed P and Q along with everything else, so each is built again and
    // its count goes from 1 to 2.
    EXPECT_EQ(builds["P"], 2) << "a single-mode load requests every persistent scene again";
    EXPECT_EQ(builds["Q"], 2);

    // P is both the requested and a persistent scene. Its own load takes the count from 2 to 3,
    // and afterwards only Q is missing.
    LoadAndSettle("P");
    EXPECT_EQ(builds["P"], 3) << "the scene just loaded is not requested a second time";
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"P", "Q"}));
}

TEST_F(SceneControllerTest, UnloadGuardsAndEvents) {
    controller->SetFadeDuration(0);
    // A is made persistent as well as active so that the order of the checks shows: the
    // active-scene check has to answer first.
    controller->SetPersistentScenes({"A", "P"});
    LoadAndSettle("A");
    // Additive, so A stays the active scene and B becomes a scene that may be unloaded.
    LoadAndSettle("B", true);
    ASSERT_EQ(engine.GetActiveScene().name(), "A");

    controller->UnloadScene("A");  // active and persistent: the active-scene warning only
    EXPECT_EQ(Count("Cannot unload the active scene: A. Load another scene first."), 1);
    EXPECT_EQ(Count("Cannot unload persistent scene: A"), 0);

    controller->UnloadScene("P");
    EXPECT_EQ(Count("Cannot unload persistent scene: P"), 1);

    // Q is registered but was never loaded, so the refusal is about loaded scenes and not about
    // unknown names.
    controller->UnloadScene("Q");
    EXPECT_EQ(Count("Scene Q is not loaded, cannot unload."), 1);

    controller->UnloadScene("B");
    // No tick lies between the two calls, so B still counts as loaded and passes the guards; it is
    // the engine that refuses.
    controller->UnloadScene("B");  // the engine starts no second unload of the same scene
    EXPECT_EQ(Count("Failed to start unloading scene: B"), 1);
    // The event follows the finished unload, not the request, so it appears only after the next
    // tick, and once despite the two calls.
    EXPECT_TRUE(unloaded.empty());
    engine.Tick(kDt);
    EXPECT_FALSE(engine.IsSceneLoaded("B"));
    EXPECT_EQ(unloaded, std::vector<std::string>{"B"});
    EXPECT_TRUE(engine.IsSceneLoaded("P"));
}

TEST_F(SceneControllerTest, ReloadCurrentSceneGoesThroughTheLoadingRoutine) {
    controller->SetFadeDuration(0);
    LoadAndSettle("A");
    LoadAndSettle("B", /*additive=*/true);
    // The active scene is still A because B was added to it. Reloading therefore builds A a second
    // time and drops B.
    controller->ReloadCurrentScene();
    for (int i = 0; i < 10; ++i) engine.Tick(kDt);
    EXPECT_EQ(builds["A"], 2);
    EXPECT_EQ(LoadedNames(), std::vector<std::string>{"A"}) << "a reload is a single-mode load";
    // The reload raises the same event as an ordinary load, so listeners see A twice.
    EXPECT_EQ(loaded, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(SceneControllerTest, UnknownSceneTakesTheScreenDownAndRaisesNoEvent) {
    controller->SetFadeDuration(0);
    controller->SetLoadingScreenTemplate(ScreenTemplate({}));
    controller->LoadScene("Nowhere");
    // Without fades a single tick is enough for the failed load to clear the screen, so the player
    // is not left behind it.
    engine.Tick(kDt);
    EXPECT_FALSE(controller->loadingScreenInstance()->activeSelf());
    EXPECT_FLOAT_EQ(group()->alpha, 0);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(SceneControllerTest, RegistrationTurnsCopiesAwayAndSurvivesLoads) {
    EXPECT_EQ(SceneController::Instance(), controller);
    EXPECT_TRUE(controller->gameObject().IsKeptAcrossLoads());
    // Watched through a Ref because the copy's whole object is destroyed by the tick, not just its
    // component.
    Engine::Ref<Engine::SceneObject> copy = &engine.CreateObject("Copy");
    copy->AddComponent<SceneController>();
    engine.Tick(kDt);
    EXPECT_FALSE(copy) << "a second controller removes its whole object";
    EXPECT_EQ(SceneController::Instance(), controller);

    LoadAndSettle("A");
    EXPECT_EQ(SceneController::Instance(), controller);
    // Destroying the registered controller must empty the slot, or Instance would go on pointing
    // at a dead object.
    engine.Destroy(controller->gameObject());
    engine.Tick(kDt);
    EXPECT_EQ(SceneController::Instance(), nullptr);
    auto& next = engine.CreateObject("Next").AddComponent<SceneController>();
    // Checked without a tick in between, so registration has to happen while the component is
    // being added.
    EXPECT_EQ(SceneController::Instance(), &next)
        << "a controller whose predecessor is gone registers";
}

TEST_F(SceneControllerTest, PersistentDataIsAFreeSlot) {
    // The slot is a std::any, and any_cast needs the exact stored type. A bare literal would be
    // stored as const char* and the cast below would throw.
    controller->PersistentData = std::string("kept");
    LoadAndSettle("A");
    EXPECT_EQ(std::any_cast<std::string>(SceneController::Instance()->PersistentData), "kept");
}

// Both start components replace the first scene with "Corvanel" once they start, straight
// through the engine: no controller, no loading screen.
TEST(StartComponents, LoadTheFirstScreenSceneInSingleMode) {
    using Add = void (*)(Engine::SceneObject&);
    // Lambdas without captures convert to plain function pointers, so one table can hold the steps
    // for two unrelated component types.
    const std::pair<const char*, Add> starters[] = {
        {"GameSplash", [](Engine::SceneObject& o) { o.AddComponent<GameSplash>(); }},
        {"LoadScreen", [](Engine::SceneObject& o) { o.AddComponent<LoadScreen>(); }},
    };
    for (const auto& [name, add] : starters) {
        SCOPED_TRACE(name);
        // A fresh engine for each starter, so the build count, the active scene and the loaded
        // scenes start from nothing both times.
        Engine::Engine engine;
        int builds = 0;
        engine.RegisterScene("Corvanel", [&](Engine::Engine& e) {
            ++builds;
            e.CreateObject("Screens");
        });
        engine.RegisterScene("First", [add](Engine::Engine& e) { add(e.CreateObject("Start")); });
        engine.LoadScene("First");
        // The component has to start first and its load has to finish after that, so one tick
        // would be too few to rely on.
        for (int i = 0; i < 3; ++i) engine.Tick(kDt);
        // The starter disappears with the scene it sat in, so the new scene is built once and not
        // over and over.
        EXPECT_EQ(builds, 1);
        EXPECT_EQ(engine.GetActiveScene().name(), "Corvanel");
        EXPECT_FALSE(engine.IsSceneLoaded("First")) << "a single-mode load replaces the scene";
        EXPECT_EQ(SceneController::Instance(), nullptr);
    }
}

}  // namespace
