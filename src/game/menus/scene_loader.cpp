#include "engine/core/engine.h"
#include "game/menus/energy_system.h"

#if __has_include("game/frame/scene_controller.h")
#include "game/frame/scene_controller.h"
#define KV_HAVE_SCENE_CONTROLLER 1
#endif

void SceneLoader::LoadScene(const std::string& sceneName) {
    Engine::Engine& engine = Engine::Engine::Current();
    EnergySystem* energy = EnergySystem::Instance();
    if (!energy) {
        engine.console().Error("SceneLoader: no EnergySystem in the scene");
        return;
    }
    if (!energy->TryUseEnergy(1)) {
        engine.console().Info("Out of energy");
        return;
    }
#ifdef KV_HAVE_SCENE_CONTROLLER
    if (auto* controller = Game::Utility::SceneController::Instance()) {
        controller->LoadScene(sceneName, false);
        return;
    }
    engine.console().Error("SceneLoader: no SceneController; loading " + sceneName + " directly");
#endif
    engine.LoadScene(sceneName);
}
