// "GameScene": the tower-defence game (the gameplay fills it).
#include "scenes/registry.h"

namespace Scenes {

void BuildGameScene(Engine::Engine& engine) {
    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeLabel(engine, canvas, "Title", "Game", 540, 200, 900, 120, 64);
}

}  // namespace Scenes
