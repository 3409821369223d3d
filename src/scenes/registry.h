// The scene registry: every scene of the game by name, each built by one function in its
// own source file. "Main Menu" (the name the import-wallet screen loads) is an alias that
// builds the same scene as "MainMenu".
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace Scenes {

// Registers every scene of the game with the engine.
void RegisterAll(Engine::Engine& engine);

// Scene builders (each called by the engine while it builds the scene of that name).
void BuildSplash(Engine::Engine& engine);
void BuildCorvanel(Engine::Engine& engine);
void BuildMainMenu(Engine::Engine& engine);
void BuildGameScene(Engine::Engine& engine);

// Shared scene-building helpers.
// A root object with a portrait canvas (1080 x 1920) that fills the screen.
Engine::SceneObject& MakeCanvas(Engine::Engine& engine, std::string name = "Canvas",
                                Engine::SceneObject* parent = nullptr);
// A text label placed at (x, y) (its centre, canvas units from the top-left) of size w x h.
Engine::SceneObject& MakeLabel(Engine::Engine& engine, Engine::SceneObject& parent,
                               std::string name, std::string text, float x, float y, float w,
                               float h, float fontSize = 48);

}  // namespace Scenes
