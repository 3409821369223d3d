/*
 * Reads the stored wallets at start, offers them in a dropdown and turns a picked option back into
 * a wallet. The wallets vector ties the two halves together: option 0 is the prompt and option i
 * stands for wallets[i - 1], so options and vector must keep the same order and length. A pick
 * passes the address and name to WalletManager before the login panel is refreshed.
 */
#include "game/wallet/wallet_display_manager.h"

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/wallet/login_screen.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/stored_wallets.h"

namespace Assets::Scripts {

std::vector<Services::Keystore::Wallet> WalletDisplayManager::StoredWallets() {
    return Game::Wallet::StoredWallets();
}

void WalletDisplayManager::Start() {
    wallets = StoredWallets();
    if (!wallets.empty())
        PopulateWalletDropdown();
    else
        HandleNoWallets();
}

void WalletDisplayManager::PopulateWalletDropdown() {
    Engine::Dropdown* dropdown = walletDropdown.get();
    if (!dropdown) return;
    dropdown->gameObject().SetActive(true);
    // Options already in the dropdown would shift every index and break the mapping to wallets, so
    // they go first.
    dropdown->ClearOptions();
    std::vector<std::string> options{kSelectWallet};
    for (const auto& wallet : wallets) options.push_back(wallet.GetFileName());
    dropdown->AddOptions(options);
    if (Engine::Text* caption = dropdown->captionText.get()) caption->text = kSelectWallet;
    // Added after the options and caption are set, so filling the dropdown cannot reach the
    // handler through this listener.
    dropdown->onValueChanged.AddListener(
        Game::Wallet::WeakListener(this, &WalletDisplayManager::OnWalletDropdownChange));
}

void WalletDisplayManager::HandleNoWallets() {
    Game::Log().Info("No wallets found!");
    if (Engine::Dropdown* dropdown = walletDropdown.get()) dropdown->gameObject().SetActive(false);
}

void WalletDisplayManager::OnWalletDropdownChange(int selectedIndex) {
    if (selectedIndex == 0) {
        Game::Log().Info("Default option selected. Please choose a wallet.");
        return;
    }
    // Guards the vector access below. With three wallets, 1 to 3 are valid and 3 reads wallets[2];
    // casting the size to int keeps a negative index from comparing as a huge unsigned number.
    if (selectedIndex < 1 || selectedIndex > static_cast<int>(wallets.size())) {
        Game::Log().Error("Invalid wallet index selected!");
        return;
    }
    const Services::Keystore::Wallet& wallet = wallets[static_cast<std::size_t>(selectedIndex - 1)];
    Game::Log().Info("Selected Wallet: " + wallet.GetFileName());
    if (WalletManager* manager = WalletManager::Instance()) {
        manager->SetWallet(wallet.GetAccount().GetAddress());
        manager->SetWalletName(wallet.GetFileName());
    } else {
        Game::Log().Error("WalletManager.Instance is null! Cannot set current wallet.");
    }
    Game::Wallet::SetActive(loginPanel, true);
    Game::Wallet::SetActive(mainButtons, false);
    // Comes last, when the chosen identity has been handed over and the panel switched on. The
    // login screen is optional, so an empty reference is skipped.
    if (LoginScreen* login = loginScreen.get()) login->UpdateWalletUI();
}

}  // namespace Assets::Scripts
