#include "game/wallet/import_wallet.h"

#include <exception>

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/setup_steps.h"
#include "game/wallet/text_rules.h"
#include "game/wallet/word_list.h"
#include "services/wallet/wallet.h"

using namespace Game::Wallet;

namespace {

constexpr const char* kPasswordNotice =
    "The password must contain atleast five chracters, one uppercase character, and one numeric "
    "characteer. The password and confirm password fields must match.";
constexpr std::size_t kPhraseWords = 12;

}  // namespace

void ImportWallet::ShowPasswordSetupScreen() {
    SetActive(ImportWalletScreen, false);
    SetActive(ImportWalletPasswordScreen, true);
}

void ImportWallet::ShowVerificationScreen() {
    SetActive(ImportWalletPasswordScreen, false);
    SetActive(verificationScreen, true);
}

void ImportWallet::Start() {
    Game::Log().Info("ImportWallet Start called. Object is active.");
    gameObject().engine().DontDestroyOnLoad(gameObject());

    OnValueChanged(walletNameField, this, &ImportWallet::OnWalletNameChanged);
    OnValueChanged(mnemonicField, this, &ImportWallet::OnMnemonicChanged);
    OnClick(verifyCodeButton, this, &ImportWallet::OnVerifyCodeButtonClicked);
    OnValueChanged(verifyEmailField, this, &ImportWallet::OnEmailChanged);
    OnValueChanged(passwordField, this, &ImportWallet::OnPasswordChanged);
    OnValueChanged(confirmPasswordField, this, &ImportWallet::OnPasswordChanged);

    SetUsable(importWalletButton, false);
    SetUsable(setupWalletNameButton, false);

    eVerifyAPI = GetOrAdd<Assets::Scripts::EVerifyAPI>(gameObject());
    verifyECode = GetOrAdd<Assets::Scripts::VerifyECode>(gameObject());
    validateEmail = GetOrAdd<Assets::Scripts::ValidateEmail>(gameObject());
}

void ImportWallet::OnDestroy() {
    WipeSecrets();
    if (Engine::Engine::HasCurrent())
        Game::Log().Info("ImportWallet OnTeardown called. Object is being destroyed.");
}

void ImportWallet::WipeSecrets() {
    WipeString(tempAccountPassword);
    for (std::string& w : mnemonicWords) WipeString(w);
    mnemonicWords.clear();
}

// ---- first panel --------------------------------------------------------------------------

void ImportWallet::OnMnemonicChanged(const std::string& input) {
    for (std::string& w : mnemonicWords) WipeString(w);
    mnemonicWords = SplitAtSingleSpaces(TrimWhiteSpace(input));
    bool valid = mnemonicWords.size() == kPhraseWords;
    for (const std::string& w : mnemonicWords)
        if (TrimWhiteSpace(w).empty()) valid = false;
    isMnemonicValid = valid;
    Game::Log().Info(valid ? "Valid Mnemonic" : "Invalid Mnemonic");
    phraseKey.reset();
    if (valid) {
        std::string phrase = JoinedPhrase();
        phraseKey = Services::Keystore::WalletLibrary::PublicKeyFromMnemonic(
            phrase, Services::Chain::KeyType::Sr25519, EnglishWordList());
        WipeString(phrase);
    }
    // Another phrase may be another wallet than the one stored under the name.
    JudgeWalletName(/*log=*/false);
    UpdateSetupWalletNameButtonState();
}

void ImportWallet::OnWalletNameChanged(const std::string& input) {
    typedWalletName = TrimWhiteSpace(input);
    JudgeWalletName(/*log=*/true);
    UpdateSetupWalletNameButtonState();
}

void ImportWallet::JudgeWalletName(bool log) {
    // A phrase that is not yet a valid mnemonic has no key: the library judges it when it is
    // derived.
    const NameVerdict verdict = JudgeNameStep(typedWalletName, phraseKey, walletNameRefusalText);
    isWalletNameValid = verdict.Accepted();
    tempAccountName = isWalletNameValid ? typedWalletName : std::string();
    if (log) Game::Log().Info(verdict.screenValid ? "Valid Wallet Name" : "Invalid Wallet Name");
}

void ImportWallet::OnEmailChanged(const std::string& email) {
    isEmailValid = IsEmailFormat(email);
    UpdateSetupWalletNameButtonState();
}

void ImportWallet::UpdateSetupWalletNameButtonState() {
    SetUsable(setupWalletNameButton, isWalletNameValid && isMnemonicValid && isEmailValid);
}

void ImportWallet::ShowNotification(const std::string& message, bool isSuccess) {
    ShowNotice(emailValidText, message, isSuccess);
}

void ImportWallet::SetupImportWalletName() {
    if (!tempAccountName.empty() && mnemonicWords.size() == kPhraseWords) {
        StartRoutine(ValidateAndProceed());
        return;
    }
    Game::Log().Info("Wallet name and mnemonic seed are required before proceeding.");
}

Engine::Routine ImportWallet::ValidateAndProceed() {
    return CheckEmailWithBackend(*this, validateEmail, TextOf(verifyEmailField),
                                 WeakListener(this, &ImportWallet::OnEmailChecked));
}

void ImportWallet::OnEmailChecked(bool success, std::string message) {
    ShowNotification(message, success);
    if (success) ShowPasswordSetupScreen();
}

// ---- password and verification ------------------------------------------------------------

void ImportWallet::OnPasswordChanged(const std::string& /*input*/) {
    const bool valid = TakePassword(passwordField, confirmPasswordField,
                                    &Services::Keystore::WalletLibrary::IsValidPassword,
                                    passwordValidationText, kPasswordNotice, tempAccountPassword);
    SetUsable(importWalletButton, valid);
}

std::string ImportWallet::JoinedPhrase() const {
    std::string phrase;
    for (std::size_t i = 0; i < mnemonicWords.size(); ++i) {
        if (i) phrase += ' ';
        phrase += mnemonicWords[i];
    }
    return phrase;
}

bool ImportWallet::GenerateTempAccount() {
    std::string phrase = JoinedPhrase();
    const Services::Chain::WipeOnExit wipePhrase(phrase);
    std::optional<Services::Keystore::Wallet> wallet =
        Services::Keystore::WalletLibrary::CreateFromMnemonic(tempAccountPassword, phrase,
                                                              Services::Chain::KeyType::Sr25519,
                                                              EnglishWordList(), tempAccountName);
    if (!wallet) {
        Game::Log().Error("Failed to import wallet from mnemonic.");
        ShowCreateRefusal(passwordValidationText, tempAccountName, tempAccountPassword, phraseKey);
        return false;
    }
    tempAccount.emplace(wallet->GetAccount().GetKeyType(), wallet->GetAccount().GetPublicKey());
    Game::Log().Info("Temporary wallet account generated: " + tempAccount->GetAddress());
    return true;
}

void ImportWallet::OnPasswordSetupCompleted() {
    if (tempAccountPassword.empty()) {
        Game::Log().Error("Password is required before proceeding.");
        return;
    }
    try {
        // Refused: the password panel stays with the reason; no mail.
        if (!GenerateTempAccount()) return;
    } catch (const std::exception& e) {
        // An invalid phrase or a write that could not be made: the panel stays, no mail.
        Game::Log().Error(e.what());
        return;
    }
    // The verification panel opens only for a code mail that was asked for.
    if (SendVerification()) ShowVerificationScreen();
}

bool ImportWallet::SendVerification() {
    const CodeMailTarget target{TextOf(verifyEmailField), tempAccount, kMailGameName};
    if (target.email.empty()) {
        Game::Log().Error("Email Address is empty!");
        return false;
    }
    return MailVerificationCode(*this, eVerifyAPI, target);
}

void ImportWallet::OnVerifyCodeButtonClicked() {
    CheckVerificationCode(*this, verifyECode, verificationCodeField,
                          {TextOf(verifyEmailField), tempAccount, kCheckGameName});
}

// ---- import -------------------------------------------------------------------------------

void ImportWallet::OnImportWalletButtonClicked() {
    if (tempAccountName.empty() || tempAccountPassword.empty() ||
        mnemonicWords.size() != kPhraseWords) {
        Game::Log().Info("Invalid wallet details.");
        return;
    }
    std::string phrase = JoinedPhrase();
    const Services::Chain::WipeOnExit wipePhrase(phrase);
    std::optional<Services::Keystore::Wallet> wallet;
    try {
        wallet = Services::Keystore::WalletLibrary::CreateFromMnemonic(
            tempAccountPassword, phrase, Services::Chain::KeyType::Sr25519, EnglishWordList(),
            tempAccountName);
    } catch (const std::exception& e) {
        // An invalid phrase or a write that could not be made: identity and scene stay.
        Game::Log().Error(e.what());
        return;
    }
    if (!wallet) {
        Game::Log().Info("Wallet import failed.");
        return;
    }
    tempAccount.emplace(wallet->GetAccount().GetKeyType(), wallet->GetAccount().GetPublicKey());
    wallet.reset();
    const std::string address = tempAccount->GetAddress();
    Game::Log().Info("Wallet imported with name: " + tempAccountName);
    Game::Log().Info("Wallet Address: " + address);
    MakeCurrentWallet(address);
    StartRoutine(LoadDashboardAfterDelay());
}

Engine::Routine ImportWallet::LoadDashboardAfterDelay() {
    co_await Engine::Wait::Seconds{1};
    gameObject().engine().LoadScene("Main Menu");
    WipeSecrets();
}
