/*
 * Loads a scene at the price of one unit of energy, refusing when the energy, its system or the
 * scene controller is lacking.
 */
#include "engine/core/engine.h"
#include "game/frame/scene_controller.h"
#include "game/menus/energy_system.h"

void SceneLoader::LoadScene(const std::string& sceneName) {
    Engine::Console& console = Engine::Engine::Current().console();
    EnergySystem* energy = EnergySystem::Instance();
    Game::Utility::SceneController* controller = Game::Utility::SceneController::Instance();
    // Both must exist; without them nothing is spent and nothing loads.
    if (!energy || !controller) {
        console.Error(std::string("SceneLoader: no ") +
                      (energy ? "SceneController" : "EnergySystem") + " to load " + sceneName);
        return;
    }
    // Nothing here gives the unit back, so it is taken last, just before the load.
    if (!energy->TryUseEnergy(1)) {
        console.Info("Out of energy");
        return;
    }
    controller->LoadScene(sceneName, false);
}
