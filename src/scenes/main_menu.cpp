// "MainMenu" (also registered as "Main Menu", the name the import-wallet screen loads): the
// menu scene. Its layout lives with the menu components (game/menus/main_menu_scene.h).
#include "game/menus/main_menu_scene.h"
#include "scenes/registry.h"

namespace Scenes {

void BuildMainMenu(Engine::Engine& engine) {
    Menus::BuildMainMenuScene(engine, "GameScene");
}

}  // namespace Scenes
