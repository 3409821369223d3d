// The only way the keystore library reaches storage: five hooks that the game installs.
// The library never opens a file itself. Each hook receives the file name the library asks
// for (the wallet name followed by ".json").
//
// Hooks report failure by throwing (any std::exception): a failed read makes a load
// return false, a failed write makes a create raise StorageError.
#pragma once

#include <functional>
#include <string>

namespace Services::Keystore {

struct StorageHooks {
    // Text of the packaged resource named after the file (without its extension).
    std::function<std::string(const std::string& fileName)> ReadPackagedData;
    // True when a packaged resource of that name exists.
    std::function<bool(const std::string& fileName)> PackagedDataExists;
    // True when the file exists in the persistent folder.
    std::function<bool(const std::string& fileName)> PersistentFileExists;
    // The whole file from the persistent folder, as text.
    std::function<std::string(const std::string& fileName)> ReadPersistentFile;
    // Creates or replaces the file in the persistent folder (UTF-8, no byte-order mark).
    std::function<void(const std::string& fileName, const std::string& text)> WritePersistentFile;
};

// The process-wide hook slots that the overloads without a StorageHooks argument use.
// Installing replaces all five slots; reading takes a copy. Both are thread-safe.
void InstallStorageHooks(StorageHooks hooks);
[[nodiscard]] StorageHooks CurrentStorageHooks();

}  // namespace Services::Keystore
