/*
 * Sets up one engine's services in a single pass, storage first, because that step creates the
 * persistent folder which config.json is read from and the cloud services are given.
 */
#include "game/platform/install.h"

#include "game/platform/cloud.h"
#include "game/platform/config.h"
#include "game/platform/http.h"
#include "game/platform/storage.h"
#include "engine/ui/event_system.h"
#include "services/cloud/embedded_cloud_services.h"

namespace Game::Platform {

void InstallPlatform(Engine::Engine& engine, const Engine::AppPaths& paths) {
    InstallStorage(engine, paths);
    // Pointer hits on the UI (the window replaces its screen size every frame).
    if (!engine.Service<Engine::EventSystem>())
        engine.SetService(std::make_shared<Engine::EventSystem>(engine));
    InstallAppSettings(engine, LoadAppSettings(engine.console(), paths.PersistentDataPath() / "config.json"));
    // With no client given, InstallHttp builds a default one; on an engine that already has one it
    // replaces the client and keeps the single polling hook.
    InstallHttp(engine);
    Services::Cloud::EmbeddedCloudOptions cloud;
    cloud.folder = paths.PersistentDataPath().string();
    InstallCloud(engine, std::make_shared<Services::Cloud::EmbeddedCloudServices>(cloud));
}

}  // namespace Game::Platform
