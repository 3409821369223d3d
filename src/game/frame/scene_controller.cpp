/*
 * Runs scene loads and unloads as routines on one registered controller. LoadScene starts
 * LoadSceneAsync, which builds the loading screen when there is none, fades it in, polls the
 * engine's load once per frame, hides the screen and then raises OnSceneLoaded. UnloadScene checks
 * the name first and leaves the polling to UnloadSceneAsync. The routines share the loading screen
 * and its progress bar through Refs, which are tested again after a wait because the objects may
 * be gone by then.
 */
#include "game/frame/scene_controller.h"

#include <algorithm>

namespace Game::Utility {

namespace {
struct ControllerStatics {
    Engine::Ref<SceneController> instance;
};
// The registration is kept with the current engine, not in a C++ global.
ControllerStatics& statics() {
    return Engine::Engine::Current().Static<ControllerStatics>();
}
// Progress at which an asynchronous load waits for activation (single precision).
constexpr float kActivationProgress = 0.9f;
}  // namespace

SceneController* SceneController::Instance() {
    return statics().instance.get();
}

void SceneController::Awake() {
    ControllerStatics& s = statics();
    Engine::Engine& engine = gameObject().engine();
    // A second copy gives up its whole object and returns before it can replace the registration.
    if (s.instance && s.instance.get() != this) {
        engine.Destroy(gameObject());
        return;
    }
    s.instance = this;
    engine.DontDestroyOnLoad(gameObject());
}

void SceneController::LoadScene(const std::string& sceneName, bool additive) {
    StartRoutine(LoadSceneAsync(sceneName, additive));
}

void SceneController::UnloadScene(const std::string& sceneName) {
    Engine::Engine& engine = gameObject().engine();
    if (sceneName == engine.GetActiveScene().name()) {
        engine.console().Warning("Cannot unload the active scene: " + sceneName +
                                 ". Load another scene first.");
        return;
    }
    if (std::find(persistentScenes_.begin(), persistentScenes_.end(), sceneName) !=
        persistentScenes_.end()) {
        engine.console().Warning("Cannot unload persistent scene: " + sceneName);
        return;
    }
    StartRoutine(UnloadSceneAsync(sceneName));
}

void SceneController::ReloadCurrentScene() {
    StartRoutine(LoadSceneAsync(gameObject().engine().GetActiveScene().name(), false));
}

void SceneController::InstantiateLoadingScreen() {
    if (loadingScreenInstance_) return;
    Engine::Engine& engine = gameObject().engine();
    // Without a template a load still goes on: the instance stays empty and LoadSceneAsync skips
    // the fade-in.
    if (!loadingScreenTemplate_) {
        engine.console().Error("Loading screen template is not assigned.");
        return;
    }
    Engine::SceneObject& screen = engine.Instantiate(*loadingScreenTemplate_);
    loadingScreenInstance_ = &screen;
    // The screen has to outlive the single-mode load it covers.
    engine.DontDestroyOnLoad(screen);
    progressBar_ = screen.GetComponentInChildren<Engine::Slider>(false);
    if (!progressBar_)
        engine.console().Warning("Progress bar not found in loading screen template.");
    screen.SetActive(false);
}

// The name is taken by value because the routine resumes in later frames, when a reference to the
// caller's string could dangle.
Engine::Routine SceneController::LoadSceneAsync(std::string sceneName, bool additive) {
    Engine::Engine& engine = gameObject().engine();
    InstantiateLoadingScreen();
    if (Engine::SceneObject* screen = loadingScreenInstance_.get()) {
        screen->SetActive(true);
        co_await StartRoutine(Fade(1.0f));
    }

    auto op = engine.LoadSceneAsync(
        sceneName, additive ? Engine::LoadSceneMode::Additive : Engine::LoadSceneMode::Single);
    if (!op) {
        // The engine refused the name (and said so): take the screen down again rather
        // than leaving it up over a scene that never comes.
        co_await HideLoadingScreen();
        co_return;
    }
    // Set before the first wait, so the scene cannot activate until the loop below permits it.
    op->allowSceneActivation = false;
    while (!op->IsDone()) {
        // Scaled so that the bar is full when the load waits for activation: progress 0.45 gives
        // 0.45 / 0.9 = 0.5.
        if (Engine::Slider* bar = progressBar_.get())
            bar->SetValue(std::clamp(op->progress / kActivationProgress, 0.0f, 1.0f));
        // Without this the held load would not finish and the loop would not end.
        if (op->progress >= kActivationProgress) op->allowSceneActivation = true;
        co_await Engine::Wait::NextFrame{};
    }

    co_await HideLoadingScreen();
    // Listeners run after the fade-out but before the persistent scenes are requested, so they
    // cannot count on those being loaded.
    OnSceneLoaded.Raise(sceneName);
    for (const std::string& name : persistentScenes_)
        if (!engine.IsSceneLoaded(name)) engine.LoadScene(name, Engine::LoadSceneMode::Additive);
}

Engine::Routine SceneController::HideLoadingScreen() {
    if (!loadingScreenInstance_) co_return;
    co_await StartRoutine(Fade(0.0f));
    if (Engine::SceneObject* screen = loadingScreenInstance_.get()) screen->SetActive(false);
}

Engine::Routine SceneController::Fade(float targetAlpha) {
    Engine::Engine& engine = gameObject().engine();
    Engine::SceneObject* screen = loadingScreenInstance_.get();
    if (!screen) {
        engine.console().Warning("Loading screen instance is null. Skipping fade.");
        co_return;
    }
    Engine::Ref<Engine::CanvasGroup> group =
        screen->GetComponentInChildren<Engine::CanvasGroup>(false);
    if (!group) {
        engine.console().Warning("FadeLayer not found in loading screen. Skipping fade.");
        co_return;
    }
    // Fading starts from the present alpha, so there is no jump. From 1 to 0 over 2 seconds, a
    // timer of 0.5 gives 1 + 0.25 * (0 - 1) = 0.75.
    const float startAlpha = group->alpha;
    float timer = 0;
    while (timer < fadeDuration_) {
        timer += engine.time().unscaledDeltaTime;
        if (!group) co_return;
        group->alpha =
            startAlpha + std::clamp(timer / fadeDuration_, 0.0f, 1.0f) * (targetAlpha - startAlpha);
        co_await Engine::Wait::NextFrame{};
    }
    // Lands exactly on the target. With a duration of 0 or less this is the only assignment, as
    // the loop and its division are skipped.
    if (group) group->alpha = targetAlpha;
}

Engine::Routine SceneController::UnloadSceneAsync(std::string sceneName) {
    Engine::Engine& engine = gameObject().engine();
    if (!engine.IsSceneLoaded(sceneName)) {
        engine.console().Warning("Scene " + sceneName + " is not loaded, cannot unload.");
        co_return;
    }
    auto op = engine.UnloadSceneAsync(sceneName);
    if (!op) {
        engine.console().Error("Failed to start unloading scene: " + sceneName);
        co_return;
    }
    while (!op->IsDone()) co_await Engine::Wait::NextFrame{};
    OnSceneUnloaded.Raise(sceneName);
}

}  // namespace Game::Utility
