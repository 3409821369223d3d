// "Corvanel": the first screen after the splash (the wallet screens fill it).
#include "scenes/registry.h"

namespace Scenes {

void BuildCorvanel(Engine::Engine& engine) {
    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeLabel(engine, canvas, "Title", "Corvanel", 540, 200, 900, 120, 64);
}

}  // namespace Scenes
