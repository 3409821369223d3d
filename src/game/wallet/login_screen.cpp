#include "game/wallet/login_screen.h"

#include <optional>

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/platform/cloud.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/unfinished_wallets.h"
#include "services/wallet/wallet.h"

using namespace Game::Wallet;

namespace {

std::string CurrentAddress() {
    WalletManager* manager = WalletManager::Instance();
    return manager ? manager->GetWalletId().value_or("") : std::string();
}

std::string CurrentName() {
    WalletManager* manager = WalletManager::Instance();
    return manager ? manager->GetWalletName().value_or("") : std::string();
}

}  // namespace

void LoginScreen::Start() {
    StartRoutine(StartFlow());
}

Engine::Routine LoginScreen::StartFlow() {
    // Awaitables are named locals: a temporary in a co_await expression is not safe here.
    auto call = CloudCall<Services::Cloud::Done>(
        [](auto done) { Game::Platform::Cloud().Initialize(std::move(done)); });
    auto result = co_await call;
    if (!result.Ok()) {
        Game::Log().Error("Failed to initialize Veyra Services: " + result.Error().message);
        co_return;
    }
    Game::Log().Info("Veyra Services initialized successfully.");
    UpdateWalletUI();
}

void LoginScreen::UpdateWalletUI() {
    const std::string address = CurrentAddress();
    if (address.empty()) {
        Game::Log().Error("No wallet selected.");
        return;
    }
    if (Engine::Text* t = walletNameText.get()) t->text = CurrentName();
    if (Engine::Text* t = walletAddressText.get()) t->text = address;
}

bool LoginScreen::IsPasswordValid(const std::string& password) const {
    return !password.empty() && !CurrentAddress().empty() &&
           Services::Keystore::WalletLibrary::IsValidPassword(password);
}

void LoginScreen::OnLoginButtonClicked() {
    StartRoutine(LoginFlow());
}

Engine::Routine LoginScreen::LoginFlow() {
    const std::string name = CurrentName();
    std::string password = TextOf(passwordField);
    const Services::Chain::WipeOnExit wipePassword(password);

    if (!IsPasswordValid(password)) {
        Game::Log().Error("Invalid password or wallet not found.");
        co_return;
    }
    std::optional<Services::Keystore::Wallet> wallet;
    if (!name.empty()) wallet = Services::Keystore::WalletLibrary::LoadByName(name);
    if (!wallet) {
        Game::Log().Error("Wallet not found. Please create a wallet.");
        co_return;
    }
    switch (wallet->TryUnlock(password, false)) {
        case Services::Keystore::UnlockStatus::Unlocked:
            break;
        case Services::Keystore::UnlockStatus::WrongPassword:
            Game::Log().Error("Incorrect password. Please try again.");
            co_return;
        case Services::Keystore::UnlockStatus::Damaged:
            // No password opens it: asking for another one would send the player in circles.
            Game::Log().Error(
                "The wallet file of " + name +
                " is damaged and cannot be unlocked. Import the wallet again from its "
                "recovery phrase.");
            co_return;
    }
    wallet.reset();  // the password is proven; the private key is not needed here
    Game::Log().Info("Local wallet unlocked successfully!");

    auto signInCall = CloudCall<Services::Cloud::PlayerInfo>([&name, &password](auto done) {
        Game::Platform::Cloud().SignInWithUsernamePassword(name, password, std::move(done));
    });
    auto signIn = co_await signInCall;
    if (!signIn.Ok()) {
        const Services::Cloud::CloudError& error = signIn.Error();
        if (error.IsAuthentication())
            Game::Log().Error("VGS Login failed: " + error.message);
        else if (error.IsLocal())
            Game::Log().Error("Local storage error during VGS login: " + error.message);
        else
            Game::Log().Error("Network error during VGS login: " + error.message);
        co_return;
    }
    // The account exists: a creation cut off after its sign-up is finished now.
    MarkFinished(name);
    Game::Log().Info("Signed in as: " + Game::Platform::Cloud().PlayerId());
    gameObject().engine().LoadScene("MainMenu");
}
