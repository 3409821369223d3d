#include "game/wallet/stored_wallets.h"

#include <filesystem>
#include <system_error>

#include "engine/core/engine.h"
#include "game/wallet/caching_manager.h"

namespace Game::Wallet {

std::vector<std::string> WalletFiles() {
    std::vector<std::string> names;
    Assets::Scripts::CachingManager* caching = Assets::Scripts::CachingManager::GetInstance();
    if (!caching) return names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(caching->PersistentPath(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        const std::string fileName = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        if (!Assets::Scripts::CachingManager::IsKeystoreFileName(fileName)) continue;
        names.push_back(entry.path().stem().string());
    }
    return names;
}

std::vector<Services::Keystore::Wallet> StoredWallets() {
    std::vector<Services::Keystore::Wallet> wallets;
    for (const std::string& name : WalletFiles()) {
        if (auto wallet = Services::Keystore::WalletLibrary::LoadByName(name))
            wallets.push_back(std::move(*wallet));
        else
            Engine::Engine::Current().console().Info("Failed to load wallet " + name);
    }
    return wallets;
}

}  // namespace Game::Wallet
