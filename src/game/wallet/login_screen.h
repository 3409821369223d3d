// LoginScreen: the wallet login panel. It shows the wallet picked in the stored-wallet
// dropdown and takes its password. The login button proves the password by unlocking the
// wallet's keystore file, signs in to the cloud with the wallet's name and the same password,
// then loads "MainMenu". Failures are console lines only; the password is never logged, and
// the unlocked wallet is dropped (its private key wiped) at the end of the flow. A failed
// sign-in is told apart: "VGS Login failed: " (the service refused the name or password),
// "Local storage error during VGS login: " (this device's cloud store or session file, with
// the system's reason), "Network error during VGS login: " (the service cannot be reached).
// A successful sign-in clears a wallet's unfinished-creation mark (unfinished_wallets.h).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"

class LoginScreen : public Engine::Component {
public:
    // ---- scene data
    Engine::Ref<Engine::Text> walletNameText;
    Engine::Ref<Engine::Text> walletAddressText;
    Engine::Ref<Engine::InputField> passwordField;

    // Copies WalletManager's wallet name and address into the labels.
    void UpdateWalletUI();
    // Starts the login flow and returns at once (bound to the login button).
    void OnLoginButtonClicked();

    KV_OPERATIONS(LoginScreen, KV_OP(LoginScreen, UpdateWalletUI),
                  KV_OP(LoginScreen, OnLoginButtonClicked))

    void Start() override;

private:
    bool IsPasswordValid(const std::string& password) const;
    Engine::Routine StartFlow();
    Engine::Routine LoginFlow();
};
