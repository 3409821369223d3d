/*
 * Ties each scene name to its builder function and supplies the canvas and label pieces that
 * builders share. RegisterAll has to run before a scene is loaded by name. The helpers return the
 * new object so the caller can add to it.
 */
#include "scenes/registry.h"

#include "engine/ui/controls.h"
#include "engine/ui/rect_transform.h"

namespace Scenes {

void RegisterAll(Engine::Engine& engine) {
    engine.RegisterScene("Splash", BuildSplash);
    engine.RegisterScene("Corvanel", BuildCorvanel);
    engine.RegisterScene("MainMenu", BuildMainMenu);
    engine.RegisterScene("Main Menu", BuildMainMenu);
    engine.RegisterScene("GameScene", BuildGameScene);
}

Engine::SceneObject& MakeCanvas(Engine::Engine& engine, std::string name,
                                Engine::SceneObject* parent) {
    Engine::SceneObject& canvas = engine.CreateObject(std::move(name), parent);
    canvas.AddComponent<Engine::Canvas>();
    canvas.AddComponent<Engine::RectTransform>().Stretch();
    return canvas;
}

Engine::SceneObject& MakeLabel(Engine::Engine& engine, Engine::SceneObject& parent,
                               std::string name, std::string text, float x, float y, float w,
                               float h, float fontSize) {
    Engine::SceneObject& label = engine.CreateObject(std::move(name), &parent);
    // The position is the centre: x 540, y 880, size 800 x 100 covers 140 to 940 across and 830 to
    // 930 down.
    label.AddComponent<Engine::RectTransform>().Place(x, y, w, h);
    auto& t = label.AddComponent<Engine::Text>();
    t.text = std::move(text);
    t.fontSize = fontSize;
    return label;
}

}  // namespace Scenes
