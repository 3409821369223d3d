// WalletDisplayManager: fills the stored-wallet dropdown when its scene starts ("Select Wallet",
// then one option per stored wallet's name). Picking a wallet makes it the identity in
// WalletManager (address and name), shows the wallet login panel and hides the main buttons.
// The list is read once per start; wallets created later show at the next start.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"
#include "services/wallet/wallet.h"

class LoginScreen;

namespace Assets::Scripts {

class WalletDisplayManager : public Engine::Component {
public:
    static constexpr const char* kSelectWallet = "Select Wallet";

    // ---- scene data
    Engine::Ref<Engine::Dropdown> walletDropdown;
    Engine::Ref<Engine::SceneObject> loginPanel;
    Engine::Ref<Engine::SceneObject> mainButtons;
    Engine::Ref<LoginScreen> loginScreen;  // optional
    // Kept for the scene's layout; the wallet-count cap is not applied (see the issue note).
    Engine::Ref<Engine::Button> createWalletButton;
    Engine::Ref<Engine::Button> importWalletButton;

    // Every stored wallet that loads (a fresh read of the folder).
    static std::vector<Services::Keystore::Wallet> StoredWallets();
    const std::vector<Services::Keystore::Wallet>& Wallets() const { return wallets; }

    void Start() override;

private:
    void PopulateWalletDropdown();
    void HandleNoWallets();
    void OnWalletDropdownChange(int selectedIndex);

    std::vector<Services::Keystore::Wallet> wallets;
};

}  // namespace Assets::Scripts
