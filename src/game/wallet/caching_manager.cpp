/*
 * Connects the keystore library to the game's storage: Awake takes the persistent folder, builds
 * the hooks with MakeHooks and installs them. Each hook puts the name through IsKeystoreFileName
 * before it looks anything up; the two existence hooks answer false for a refused name, while the
 * read and write hooks throw, as they also do when the read or write itself fails. Packaged
 * lookups are dispatched to the main thread, persistent ones run on the calling thread.
 */
#include "game/wallet/caching_manager.h"

#include <stdexcept>
#include <system_error>

#include "engine/io/atomic_file.h"
#include "engine/io/settings_store.h"
#include "game/frame/main_thread_dispatcher.h"
#include "game/platform/storage.h"
#include "services/wallet/keystore_record.h"

namespace Assets::Scripts {

namespace {

constexpr std::string_view kExtension = ".json";

std::filesystem::path FileIn(const std::filesystem::path& folder, const std::string& fileName) {
    if (!CachingManager::IsKeystoreFileName(fileName))
        throw std::invalid_argument("Refused keystore file name");
    return folder / fileName;
}

// The resource name: the file name without its extension.
std::string ResourceName(const std::string& fileName) {
    // Cuts at the last dot only, so "a.b.json" gives "a.b".
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace

bool CachingManager::IsKeystoreFileName(std::string_view fileName) {
    // Refuses ".json" on its own, and keeps the unsigned subtraction in the next test from
    // wrapping below zero for shorter names.
    if (fileName.size() <= kExtension.size()) return false;
    if (fileName.substr(fileName.size() - kExtension.size()) != kExtension) return false;
    if (fileName.front() == '.') return false;
    // The stored settings and the installation settings live beside the keystores; a wallet
    // must never replace them.
    if (fileName == Engine::SettingsStore::kDefaultFileName || fileName == "config.json")
        return false;
    for (char c : fileName)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

Services::Keystore::StorageHooks CachingManager::MakeHooks(std::filesystem::path folder) {
    Services::Keystore::StorageHooks hooks;
    hooks.ReadPackagedData = [](const std::string& fileName) -> std::string {
        if (!IsKeystoreFileName(fileName))
            throw std::invalid_argument("Refused keystore file name");
        const std::string name = ResourceName(fileName);
        Engine::ReadResult text = VeyraMainThreadDispatcher::Dispatch([name] {
            return Game::Platform::Resources().LoadText(name,
                                                        Services::Keystore::kMaxKeystoreFileBytes);
        });
        if (!text) throw std::runtime_error(text.error);
        return std::move(text.bytes);
    };
    hooks.PackagedDataExists = [](const std::string& fileName) -> bool {
        if (!IsKeystoreFileName(fileName)) return false;
        const std::string name = ResourceName(fileName);
        return VeyraMainThreadDispatcher::Dispatch(
            [name] { return Game::Platform::Resources().Exists(name); });
    };
    hooks.PersistentFileExists = [folder](const std::string& fileName) -> bool {
        if (!IsKeystoreFileName(fileName)) return false;
        // The error_code form keeps the check from throwing: a missing file, a folder of that name
        // and a failed lookup all come back as false.
        std::error_code ec;
        return std::filesystem::is_regular_file(folder / fileName, ec);
    };
    hooks.ReadPersistentFile = [folder](const std::string& fileName) -> std::string {
        Engine::ReadResult text =
            Engine::ReadFile(FileIn(folder, fileName), Services::Keystore::kMaxKeystoreFileBytes);
        // The failure has to leave as an exception: the hook returns a plain string, and an empty
        // one would look like an empty file.
        if (!text) throw std::runtime_error(text.error);
        return std::move(text.bytes);
    };
    hooks.WritePersistentFile = [folder](const std::string& fileName, const std::string& text) {
        Engine::SaveResult saved = Engine::SaveFileAtomically(FileIn(folder, fileName), text);
        if (!saved) throw std::runtime_error(saved.error);
    };
    return hooks;
}

void CachingManager::Awake() {
    Singleton<CachingManager>::Awake();
    // Paths() throws std::logic_error without storage, so InstallStorage must have run on this
    // engine before the component wakes.
    _persistentPath = Game::Platform::Paths().PersistentDataPath().string();
    // The hooks are built from _persistentPath, so it has to be set before this line.
    Services::Keystore::InstallStorageHooks(MakeHooks(_persistentPath));
    gameObject().engine().console().Info(_persistentPath);
}

}  // namespace Assets::Scripts
