// "MainMenu" (also registered as "Main Menu", the name the import-wallet screen loads): the
// menu scene. Its layout lives with the menu components (game/menus/main_menu_scene.h); this
// builder adds the scene's sounds: every button clicks, and those that open an overlay play
// the menu-open sound too.
#include "game/menus/main_menu_scene.h"
#include "scenes/registry.h"
#include "scenes/sounds.h"

namespace Scenes {

void BuildMainMenu(Engine::Engine& engine) {
    Menus::BuildMainMenuScene(engine, "GameScene");

    MakeAudioManager(engine);
    UIAudioManager& ui = MakeUIAudioManager(engine);
    for (const char* canvas : {"MenuCanvas", "OverlayCanvas"})
        if (Engine::SceneObject* root = engine.FindPath(canvas)) BindClickSounds(*root, ui);
}

}  // namespace Scenes
