#include "game/backend/wallet_identity.h"

#if __has_include("game/frame/wallet_manager.h")
#include "game/frame/wallet_manager.h"
#define KV_HAVE_WALLET_MANAGER 1
#endif

namespace Assets::Scripts {

std::optional<std::optional<std::string>> CurrentWalletId() {
#ifdef KV_HAVE_WALLET_MANAGER
    if (WalletManager* holder = WalletManager::Instance()) return holder->GetWalletId();
#endif
    return std::nullopt;
}

}  // namespace Assets::Scripts
