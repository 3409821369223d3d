// Reaching the cloud game services from components: one instance per engine, installed by the
// application (or a test) and pumped once per frame, so completions run on the main thread in
// the engine's fixed frame order.
#pragma once

#include <memory>

#include "engine/core/engine.h"
#include "services/cloud/cloud_services.h"

namespace Game::Platform {

// Installs the services for this engine and pumps them from a late hook every frame.
void InstallCloud(Engine::Engine& engine, std::shared_ptr<Services::Cloud::ICloudServices> cloud);
// The installed services; throws std::logic_error when none is installed.
Services::Cloud::ICloudServices& Cloud();
bool HasCloud();

}  // namespace Game::Platform
