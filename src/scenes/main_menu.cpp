// "MainMenu" (also registered as "Main Menu"): the menu scene (the menus fill it).
#include "scenes/registry.h"

namespace Scenes {

void BuildMainMenu(Engine::Engine& engine) {
    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeLabel(engine, canvas, "Title", "Main Menu", 540, 200, 900, 120, 64);
}

}  // namespace Scenes
