// "Splash": the engine's first scene. It holds the process-wide objects, which keep
// themselves across scene loads (the identity holder, the scene controller with its
// loading-screen template, the main-thread dispatcher "MainThreadExecutor", the sound
// registry), and a start component that loads "Corvanel".
#include "engine/audio/mixer_device.h"
#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"
#include "game/frame/audio_manager.h"
#include "game/frame/main_thread_dispatcher.h"
#include "game/frame/scene_controller.h"
#include "game/frame/start_components.h"
#include "game/frame/wallet_manager.h"
#include "game/platform/audio.h"
#include "scenes/registry.h"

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

// The named sounds every scene plays through AudioManager. Short generated tones stand in
// for recorded sounds; all play through the mixer's "SFX" group.
void AddSounds(AudioManager& manager) {
    Engine::AudioMixer& mixer = Game::Platform::Mixer();
    manager.audioMixer = &mixer;
    auto sfx = mixer.FindGroup("SFX");
    struct Spec {
        const char* name;
        double seconds;
        double hz;
        float volume;
    };
    const Spec specs[] = {{"Fire", 0.12, 880, 0.8f},         {"Gunfire", 0.10, 660, 0.7f},
                          {"Footstep", 0.08, 180, 0.5f},     {"Explosion", 0.45, 90, 1.0f},
                          {"ButtonClick", 0.05, 1200, 0.6f}, {"MenuOpen", 0.15, 520, 0.6f}};
    for (const Spec& s : specs) {
        AudioManager::Sound sound;
        sound.name = s.name;
        sound.clip = Engine::AudioClip::Tone(s.name, s.seconds, s.hz, 0.5f, 22050);
        sound.volume = s.volume;
        sound.mixerGroup = sfx;
        manager.sounds.push_back(std::move(sound));
    }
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

    AddSounds(engine.CreateObject("AudioManager").AddComponent<AudioManager>());

    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeLabel(engine, canvas, "Title", "Keepvale", 540, 900, 900, 160, 96);

    engine.CreateObject("GameSplash").AddComponent<GameSplash>();
}

}  // namespace Scenes
