// Settings of the installation (not of the player): the backend's three base URLs, the chain
// node URL and the development account's mini secret. Read from "config.json" in the
// persistent folder when present; every missing or unacceptable value keeps its default.
//
//   {"apiBaseUrl": "https://...", "productPageStagingBaseUrl": "https://...",
//    "productPageBaseUrl": "https://...", "chainNodeUrl": "wss://.../dot",
//    "devAccountMiniSecret": "0x..."}
//
// Base URLs must be https, except on loopback; the node URL must be wss, or ws on loopback.
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "game/backend/records.h"

namespace Game::Platform {

struct AppSettings {
    Assets::Scripts::BackendUrls backend;  // defaults: the local stand-in
    // The host is a setting; the default is a node on this machine, so nothing leaves it unasked.
    std::string chainNodeUrl = "wss://127.0.0.1:9944/dot";
    // The well-known public development account; never a player's key.
    std::string devAccountMiniSecret =
        "0xe5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a";
};

// Reads the file; problems are console warnings and leave defaults in place.
AppSettings LoadAppSettings(Engine::Console& console, const std::filesystem::path& file);
// Installs the settings for this engine (and the backend URLs for the HTTP glue).
void InstallAppSettings(Engine::Engine& engine, AppSettings settings);
// The installed settings, or defaults when none were installed.
const AppSettings& InstallationSettings();

}  // namespace Game::Platform
