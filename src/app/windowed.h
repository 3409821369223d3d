// The windowed front end's entry point, provided by the window module when it is built.
#pragma once

#include <optional>

#include "app/app_config.h"
#include "engine/core/engine.h"

namespace App {

// Runs the game in a window until the player closes it, or, with `frames`, for the first
// frame and that many more (as a headless run counts them); returns the exit code.
int RunWindowed(Engine::Engine& engine, const AppConfig& config, std::optional<long long> frames);

}  // namespace App
