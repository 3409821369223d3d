/*
 * Registers a WalletManager when none is registered and keeps the identity values handed to it.
 * SetWallet and SetHeader log before they decide, so a value they ignore still shows in the
 * console.
 */
#include "game/frame/wallet_manager.h"

#include "engine/core/engine.h"

namespace {
struct WalletManagerStatics {
    Engine::Ref<WalletManager> instance;
};
WalletManagerStatics& statics() {
    return Engine::Engine::Current().Static<WalletManagerStatics>();
}
}  // namespace

WalletManager* WalletManager::Instance() {
    return statics().instance.get();
}

void WalletManager::Awake() {
    WalletManagerStatics& s = statics();
    if (s.instance) return;  // a later copy: alive, unregistered, not kept across loads
    s.instance = this;
    // Reached by the registered holder only, so its values outlast a scene change.
    gameObject().engine().DontDestroyOnLoad(gameObject());
}

void WalletManager::SetWallet(const std::optional<std::string>& value) {
    Engine::Console& console = gameObject().engine().console();
    console.Info(">> SetWallet <<");
    // None is logged as an empty string, so the log does not tell the two apart.
    console.Info(value ? *value : std::string());
    if (value && !value->empty()) wallet_ = value;
}

void WalletManager::SetHeader(const std::optional<std::string>& headerValue) {
    Engine::Console& console = gameObject().engine().console();
    console.Info(">> SetHeader <<");
    console.Info(headerValue ? *headerValue : std::string());
    if (headerValue && !headerValue->empty()) walletAddress_ = headerValue;
}
