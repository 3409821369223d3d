/*
 * Asks WalletManager afresh on every call, so no address is cached here between calls.
 */
#include "game/backend/wallet_identity.h"

#include "game/frame/wallet_manager.h"

namespace Assets::Scripts {

std::optional<std::optional<std::string>> CurrentWalletId() {
    if (WalletManager* holder = WalletManager::Instance()) return holder->GetWalletId();
    return std::nullopt;
}

}  // namespace Assets::Scripts
