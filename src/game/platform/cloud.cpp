/*
 * Holds the cloud services of an engine and polls them once per frame from a late hook. Installing
 * null leaves the holder in place but empty: HasCloud gives false and Cloud throws.
 */
#include "game/platform/cloud.h"

#include <stdexcept>

namespace Game::Platform {

namespace {
struct CloudHolder {
    std::shared_ptr<Services::Cloud::ICloudServices> cloud;
};
}  // namespace

void InstallCloud(Engine::Engine& engine, std::shared_ptr<Services::Cloud::ICloudServices> cloud) {
    if (auto* existing = engine.Service<CloudHolder>()) {
        // The hook from the first install reads the holder each frame, so adding a second would
        // poll twice.
        existing->cloud = std::move(cloud);
        return;
    }
    auto holder = std::make_shared<CloudHolder>();
    holder->cloud = std::move(cloud);
    engine.SetService(std::move(holder));
    engine.AddLateHook([&engine] {
        auto* h = engine.Service<CloudHolder>();
        if (!h || !h->cloud) return;
        // An exception out of Poll is logged here, so it does not break off the frame.
        try {
            h->cloud->Poll();
        } catch (const std::exception& e) {
            engine.console().Error(e.what());
        }
    });
}

Services::Cloud::ICloudServices& Cloud() {
    auto* h = Engine::Engine::Current().Service<CloudHolder>();
    if (!h || !h->cloud) throw std::logic_error("Cloud services are not installed");
    return *h->cloud;
}

bool HasCloud() {
    if (!Engine::Engine::HasCurrent()) return false;
    auto* h = Engine::Engine::Current().Service<CloudHolder>();
    return h && h->cloud;
}

}  // namespace Game::Platform
