// AppConfig: what the command line decided, attached to the engine as a service
// (engine.Service<App::AppConfig>()). Game code reaches the folders and stored settings
// through game/platform/storage.h, which the program installs on the same folder.
#pragma once

#include <cstdint>
#include <filesystem>

namespace App {

struct AppConfig {
    std::filesystem::path dataDir;  // the persistent folder; exists once the app has started
    bool headless = false;
    std::uint32_t seed = 5489u;  // seed of the engine's random numbers
};

}  // namespace App
