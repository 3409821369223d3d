// The windowed front end's entry point, provided by the window module when it is built.
#pragma once

#include "app/app_config.h"
#include "engine/core/engine.h"

namespace App {

// Runs the game in a window until the player closes it; returns the exit code.
int RunWindowed(Engine::Engine& engine, const AppConfig& config);

}  // namespace App
