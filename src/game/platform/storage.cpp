/*
 * Bundles the paths, settings store, packaged resources and clipboard in one engine service, so
 * they are replaced together. The accessors go through Holder(), which looks the bundle up on the
 * current engine at each call and throws when there is none; HasStorage() asks the same question
 * without throwing.
 */
#include "game/platform/storage.h"

#include <stdexcept>

namespace Game::Platform {

namespace {
struct StorageHolder {
    std::optional<Engine::AppPaths> paths;
    std::unique_ptr<Engine::SettingsStore> settings;
    std::unique_ptr<Engine::PackagedResources> resources;
    std::unique_ptr<Engine::Clipboard> clipboard;
};

StorageHolder& Holder() {
    auto* h = Engine::Engine::Current().Service<StorageHolder>();
    // One member stands for the whole bundle: InstallStorage fills all four before it hands the
    // holder to the engine.
    if (!h || !h->settings) throw std::logic_error("Storage is not installed");
    return *h;
}
}  // namespace

void InstallStorage(Engine::Engine& engine, const Engine::AppPaths& paths) {
    auto h = std::make_shared<StorageHolder>();
    h->paths.emplace(paths);
    // A failure here is only logged and the rest is still installed, so it does not make the
    // accessors throw.
    if (auto r = h->paths->EnsurePersistentDataPath(); !r)
        engine.console().Error("Could not create the data folder: " + r.error);
    h->settings = std::make_unique<Engine::SettingsStore>(engine.console(), paths.PersistentDataPath());
    h->resources = std::make_unique<Engine::PackagedResources>(paths.PackagedDataPath());
    h->clipboard = std::make_unique<Engine::Clipboard>();
    engine.SetService(std::move(h));
}

void InstallStorage(Engine::Engine& engine, const std::filesystem::path& persistentFolder,
                    const std::filesystem::path& packagedFolder) {
    InstallStorage(engine, Engine::AppPaths(persistentFolder, packagedFolder));
}

const Engine::AppPaths& Paths() { return *Holder().paths; }
Engine::SettingsStore& Settings() { return *Holder().settings; }
Engine::PackagedResources& Resources() { return *Holder().resources; }
Engine::Clipboard& Clipboard() { return *Holder().clipboard; }

bool HasStorage() {
    // Current() is asked only once an engine is known to exist, so this may be called before there
    // is one.
    if (!Engine::Engine::HasCurrent()) return false;
    auto* h = Engine::Engine::Current().Service<StorageHolder>();
    return h && h->settings;
}

}  // namespace Game::Platform
