// The stored wallets: the keystore files directly in CachingManager's persistent folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "services/wallet/wallet.h"

namespace Game::Wallet {

// An entry "<name>.json" directly in the persistent folder, of any kind, as the wallet lists
// see it.
struct StoredEntry {
    std::string name;  // the file name without ".json"
    std::filesystem::path path;
    std::string notAFile;  // why the entry is not a regular file (links followed); empty if one
};

// Every entry the storage hooks would take for a keystore (see WalletFiles), in the folder
// listing's order; empty when no CachingManager can be had.
[[nodiscard]] std::vector<StoredEntry> StoredEntries();

// Names (file names without ".json") of the files "*.json" directly in the persistent folder
// of CachingManager (created on demand), in the folder listing's order. Files the storage
// hooks refuse (see CachingManager::IsKeystoreFileName, e.g. the settings file) are not
// listed, nor are entries that are not regular files (a folder, a link to nothing).
// Empty when no CachingManager can be had (the application is quitting).
[[nodiscard]] std::vector<std::string> WalletFiles();

// Every listed wallet that loads. Each entry named like a keystore that does not load (a
// damaged or unreadable file, a folder or a dangling link) writes the warning
// "Failed to load wallet <name> from <path>: <reason>" and is left out.
[[nodiscard]] std::vector<Services::Keystore::Wallet> StoredWallets();

}  // namespace Game::Wallet
