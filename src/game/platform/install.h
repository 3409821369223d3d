// Everything the game talks through, installed on one engine from the application's paths:
// storage (settings, resources, clipboard), installation settings (config.json in the
// persistent folder), the HTTP client, and the embedded cloud game services.
#pragma once

#include "engine/core/engine.h"
#include "engine/io/app_paths.h"

namespace Game::Platform {

void InstallPlatform(Engine::Engine& engine, const Engine::AppPaths& paths);

}  // namespace Game::Platform
