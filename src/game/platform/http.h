// Reaching the HTTP client and the backend's base URLs from components. One client per engine,
// installed by the application (or a test) and polled once per frame from a late hook, so
// every completion is seen on the main thread.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "game/backend/records.h"
#include "services/http/http_client.h"

namespace Game::Platform {

// Installs the client (a default one when none is given) and polls it every frame.
void InstallHttp(Engine::Engine& engine, std::shared_ptr<Http::HttpClient> client = nullptr);
// The installed client; one with default options is installed on first use.
Http::HttpClient& HttpClient();

// The backend's three base URLs. Defaults point at the local stand-in.
void SetBackendUrls(Engine::Engine& engine, Assets::Scripts::BackendUrls urls);
const Assets::Scripts::BackendUrls& BackendUrls();

}  // namespace Game::Platform
