// SceneController: the process-wide scene loader. A load shows a loading screen made once
// from a template (fade in, a progress bar that follows the load, fade out), raises
// OnSceneLoaded, then requests every configured persistent scene that is not loaded.
// Unloads are guarded (not the active scene, not a persistent one) and raise
// OnSceneUnloaded. The waits are routines on the controller itself, which survives loads.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"

namespace Game::Utility {

class SceneController : public Engine::Component {
public:
    // The registered controller, or none. Registered at creation; a later copy removes its
    // whole object.
    static SceneController* Instance();

    // Raised once at the end of each load, with the name that was asked for.
    Engine::Signal<const std::string&> OnSceneLoaded;
    // Raised once at the end of each successful unload.
    Engine::Signal<const std::string&> OnSceneUnloaded;

    // A free slot that lives as long as the controller.
    std::any PersistentData;

    // Loads a scene behind the loading screen (single mode unless additive). The loading
    // routine runs up to its first wait before this returns. Nothing checks for a load
    // already running.
    void LoadScene(const std::string& sceneName, bool additive = false);
    // Unloads a scene that is neither the active one nor persistent (warnings otherwise).
    void UnloadScene(const std::string& sceneName);
    // Loads the active scene again, in single mode, behind the loading screen.
    void ReloadCurrentScene();

    // ---- scene data (set by the scene builder before the controller's first load)
    void SetPersistentScenes(std::vector<std::string> names) {
        persistentScenes_ = std::move(names);
    }
    const std::vector<std::string>& persistentScenes() const { return persistentScenes_; }
    // Seconds of real time per fade; 0 or less sets the alpha at once.
    void SetFadeDuration(float seconds) { fadeDuration_ = seconds; }
    float fadeDuration() const { return fadeDuration_; }
    void SetLoadingScreenTemplate(Engine::TemplateRef t) { loadingScreenTemplate_ = std::move(t); }

    // ---- state, for tests and tools
    Engine::SceneObject* loadingScreenInstance() const { return loadingScreenInstance_.get(); }
    Engine::Slider* progressBar() const { return progressBar_.get(); }

    void Awake() override;

private:
    Engine::Routine LoadSceneAsync(std::string sceneName, bool additive);
    Engine::Routine UnloadSceneAsync(std::string sceneName);
    Engine::Routine Fade(float targetAlpha);
    void InstantiateLoadingScreen();
    Engine::Routine HideLoadingScreen();

    std::vector<std::string> persistentScenes_;
    float fadeDuration_ = 1.0f;
    Engine::TemplateRef loadingScreenTemplate_;
    Engine::Ref<Engine::SceneObject> loadingScreenInstance_;
    Engine::Ref<Engine::Slider> progressBar_;
};

}  // namespace Game::Utility
