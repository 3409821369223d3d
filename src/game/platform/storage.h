// Reaching the device's storage from components: the application paths, the stored-settings
// store (in the persistent folder), packaged text resources and the clipboard. The
// application installs them once per engine; tests install them on a temporary folder.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "engine/io/app_paths.h"
#include "engine/io/settings_store.h"

namespace Game::Platform {

// Installs paths, settings (read at once from the persistent folder), packaged resources
// and an in-memory clipboard. Creates the persistent folder (0700).
void InstallStorage(Engine::Engine& engine, const Engine::AppPaths& paths);
// Same, on a persistent folder and the repository's data folder (tests).
void InstallStorage(Engine::Engine& engine, const std::filesystem::path& persistentFolder,
                    const std::filesystem::path& packagedFolder);

// Each throws std::logic_error when storage was not installed.
const Engine::AppPaths& Paths();
Engine::SettingsStore& Settings();
Engine::PackagedResources& Resources();
Engine::Clipboard& Clipboard();
bool HasStorage();

}  // namespace Game::Platform
