#include "game/wallet/dashboard.h"

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"

void DashboardController::Start() {
    WalletManager* manager = WalletManager::Instance();
    if (!manager) {
        Game::Log().Error("WalletManager instance is null. Make sure it's initialized.");
        return;
    }
    const std::string address = manager->GetWalletId().value_or("");
    if (address.empty()) {
        Game::Log().Warning("No wallet data found in WalletManager.");
        return;
    }
    UpdateUI(manager->GetWalletName().value_or(""), address);
    Game::Log().Info("Dashboard UI updated with wallet data from WalletManager.");
}

void DashboardController::UpdateUI(const std::string& walletName,
                                   const std::string& walletAddress) {
    if (Engine::Text* t = walletNameText.get())
        t->text = walletName;
    else
        Game::Log().Error("walletNameText is not assigned in the DashboardController.");
    if (Engine::Text* t = walletAddressText.get())
        t->text = walletAddress;
    else
        Game::Log().Error("walletAddressText is not assigned in the DashboardController.");
}

void DashboardManager::Start() {
    Address();
    Balance();
    Amount();
}

void DashboardManager::Address() {
    if (Engine::Text* t = walletAddressText.get())
        t->text = "Demo Wallet Address: 0x1234567890abcdef";
}
void DashboardManager::Balance() {
    if (Engine::Text* t = walletBalance.get()) t->text = "Balance: 100.25 DOT";
}
void DashboardManager::Amount() {
    if (Engine::Text* t = amount.get()) t->text = "Amount: 25.50 DOT";
}
