// "Splash": the engine's first scene. It holds the process-wide objects, which keep
// themselves across scene loads (the identity holder, the scene controller with its
// loading-screen template, the main-thread dispatcher "MainThreadExecutor", the sound
// registry), and a start component that loads "Corvanel".
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "game/frame/main_thread_dispatcher.h"
#include "game/frame/scene_controller.h"
#include "game/frame/start_components.h"
#include "game/frame/wallet_manager.h"
#include "scenes/registry.h"
#include "scenes/sounds.h"

namespace Scenes {

namespace {

// Seconds per fade of the loading screen.
constexpr float kLoadingFadeSeconds = 0.5f;

// Loading screen: a full-screen canvas (on top of everything) with the fade group, a
// title label and a 0-to-1 progress bar.
Engine::TemplateRef LoadingScreenTemplate() {
    return Engine::MakeTemplate("LoadingScreen", [](Engine::SceneObject& root) {
        Engine::Engine& engine = root.engine();
        auto& canvas = root.AddComponent<Engine::Canvas>();
        canvas.sortingOrder = 100;
        root.AddComponent<Engine::RectTransform>().Stretch();
        auto& group = root.AddComponent<Engine::CanvasGroup>();
        group.alpha = 0;

        Engine::SceneObject& background = engine.CreateObject("Background", &root);
        background.AddComponent<Engine::RectTransform>().Stretch();
        background.AddComponent<Engine::Image>().color = Engine::Color{0.05f, 0.06f, 0.09f, 1};

        MakeLabel(engine, root, "Label", "Loading...", 540, 880, 800, 100, 56);

        Engine::SceneObject& bar = engine.CreateObject("ProgressBar", &root);
        bar.AddComponent<Engine::RectTransform>().Place(540, 1000, 800, 40);
        auto& slider = bar.AddComponent<Engine::Slider>();
        slider.minValue = 0;
        slider.maxValue = 1;
        slider.interactable = false;  // shows progress; the player does not drag it
    });
}

}  // namespace

void BuildSplash(Engine::Engine& engine) {
    engine.CreateObject("WalletManager").AddComponent<WalletManager>();

    auto& controller =
        engine.CreateObject("SceneController").AddComponent<Game::Utility::SceneController>();
    controller.SetFadeDuration(kLoadingFadeSeconds);
    controller.SetLoadingScreenTemplate(LoadingScreenTemplate());

    engine.CreateObject("MainThreadExecutor")
        .AddComponent<Assets::Scripts::VeyraMainThreadDispatcher>();

    MakeAudioManager(engine);

    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeLabel(engine, canvas, "Title", "Keepvale", 540, 900, 900, 160, 96);

    engine.CreateObject("GameSplash").AddComponent<GameSplash>();
}

}  // namespace Scenes
