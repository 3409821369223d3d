#include "game/wallet/import_wallet.h"

#include <exception>

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/refusal_notices.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/text_rules.h"
#include "game/wallet/word_list.h"
#include "services/wallet/wallet.h"

using namespace Game::Wallet;
using Assets::Scripts::EVerifyRequestBody;
using Assets::Scripts::ValidateEmailRequestBody;
using Assets::Scripts::VerifyECodeRequestBody;

namespace {

constexpr const char* kPasswordNotice =
    "The password must contain atleast five chracters, one uppercase character, and one numeric "
    "characteer. The password and confirm password fields must match.";
constexpr std::size_t kPhraseWords = 12;

template <class T>
Engine::Ref<T> GetOrAdd(Engine::SceneObject& object) {
    if (T* existing = object.GetComponent<T>()) return existing;
    return &object.AddComponent<T>();
}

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

    if (auto* f = walletNameField.get())
        f->onValueChanged.AddListener(WeakListener(this, &ImportWallet::OnWalletNameChanged));
    if (auto* f = mnemonicField.get())
        f->onValueChanged.AddListener(WeakListener(this, &ImportWallet::OnMnemonicChanged));
    if (auto* b = verifyCodeButton.get())
        b->onClick.AddListener(WeakAction(this, &ImportWallet::OnVerifyCodeButtonClicked));
    if (auto* f = verifyEmailField.get())
        f->onValueChanged.AddListener(WeakListener(this, &ImportWallet::OnEmailChanged));
    if (auto* f = passwordField.get())
        f->onValueChanged.AddListener(WeakListener(this, &ImportWallet::OnPasswordChanged));
    if (auto* f = confirmPasswordField.get())
        f->onValueChanged.AddListener(WeakListener(this, &ImportWallet::OnPasswordChanged));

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
    const std::string& n = typedWalletName;
    const bool screenValid = IsScreenWalletName(n);
    // A name the keystore would refuse, or one that holds another wallet, stops here rather
    // than at the password step (where a stored wallet would otherwise be at stake). A phrase
    // that is not yet a valid mnemonic is judged by the library when it is derived.
    const std::string refusal = screenValid ? NameRefusal(n, phraseKey) : std::string();
    isWalletNameValid = screenValid && refusal.empty();
    if (isWalletNameValid)
        tempAccountName = n;
    else
        tempAccountName.clear();
    if (log) Game::Log().Info(screenValid ? "Valid Wallet Name" : "Invalid Wallet Name");
    if (Engine::Text* t = walletNameRefusalText.get()) {
        t->text = refusal;
        t->color = kNoticeRed;
    }
}

void ImportWallet::OnEmailChanged(const std::string& email) {
    isEmailValid = ValidateEmailFormat(email);
    UpdateSetupWalletNameButtonState();
}

bool ImportWallet::ValidateEmailFormat(const std::string& email) {
    return IsEmailFormat(email);
}

void ImportWallet::UpdateSetupWalletNameButtonState() {
    SetUsable(setupWalletNameButton, isWalletNameValid && isMnemonicValid && isEmailValid);
}

void ImportWallet::ShowNotification(const std::string& message, bool isSuccess) {
    if (Engine::Text* label = emailValidText.get()) {
        label->text = message;
        label->color = isSuccess ? kNoticeGreen : kNoticeRed;
        label->gameObject().SetActive(true);
    }
}

void ImportWallet::SetupImportWalletName() {
    if (!tempAccountName.empty() && mnemonicWords.size() == kPhraseWords) {
        StartRoutine(ValidateAndProceed());
        return;
    }
    Game::Log().Info("Wallet name and mnemonic seed are required before proceeding.");
}

Engine::Routine ImportWallet::ValidateAndProceed() {
    const std::string e = TrimWhiteSpace(TextOf(verifyEmailField));
    if (e.empty()) co_return;
    ValidateEmailRequestBody body;
    body.email_address = e;
    Engine::Ref<ImportWallet> self = this;
    auto callback = [self](bool success, std::string message) {
        ImportWallet* screen = self.get();
        if (!screen) return;
        screen->ShowNotification(message, success);
        if (success) screen->ShowPasswordSetupScreen();
    };
    if (!validateEmail) co_return;
    const Engine::RoutineHandle validation =
        StartRoutine(validateEmail->ValidateEmailAddress(body, callback));
    co_await validation;
}

// ---- password and verification ------------------------------------------------------------

void ImportWallet::OnPasswordChanged(const std::string& /*input*/) {
    std::string p = TextOf(passwordField);
    std::string c = TextOf(confirmPasswordField);
    const bool valid = Services::Keystore::WalletLibrary::IsValidPassword(p) && p == c;
    WipeString(c);
    WipeString(tempAccountPassword);
    if (valid) {
        tempAccountPassword = p;
        SetColor(passwordValidationText, kNoticeGreen);
    } else {
        SetColor(passwordValidationText, kNoticeRed);
    }
    if (Engine::Text* t = passwordValidationText.get()) t->text = kPasswordNotice;
    SetUsable(importWalletButton, valid);
    WipeString(p);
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
        if (Engine::Text* t = passwordValidationText.get()) {
            t->text = CreateRefusal(tempAccountName, tempAccountPassword, phraseKey);
            t->color = kNoticeRed;
        }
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
    const std::string email = TextOf(verifyEmailField);
    if (email.empty()) {
        Game::Log().Error("Email Address is empty!");
        return false;
    }
    if (!tempAccount) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return false;
    }
    EVerifyRequestBody body;
    body.email_address = email;
    body.language = "English";
    body.wallet_address = tempAccount->GetAddress();
    body.game_name = kMailGameName;
    if (!eVerifyAPI) return false;
    StartRoutine(eVerifyAPI->EmailVerificationAddress(body));
    return true;
}

std::optional<VerifyECodeRequestBody> ImportWallet::CreateRequestBody() {
    if (!tempAccount) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return std::nullopt;
    }
    VerifyECodeRequestBody body;
    body.email_address = TextOf(verifyEmailField);
    body.category = "Vantor";
    body.game_name = kCheckGameName;
    body.wallet_address = tempAccount->GetAddress();
    return body;
}

void ImportWallet::OnVerifyCodeButtonClicked() {
    const std::string code = TrimWhiteSpace(TextOf(verificationCodeField));
    if (code.empty()) {
        Game::Log().Error("Verification code is empty!");
        return;
    }
    std::optional<VerifyECodeRequestBody> body = CreateRequestBody();
    if (verifyECode) StartRoutine(verifyECode->EmailVerificationCodeAddress(code, body));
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
    if (WalletManager* manager = WalletManager::Instance())
        manager->SetWallet(address);
    else
        Game::Log().Error("WalletManager.Instance is null! Cannot set current wallet.");
    StartRoutine(LoadDashboardAfterDelay());
}

Engine::Routine ImportWallet::LoadDashboardAfterDelay() {
    co_await Engine::Wait::Seconds{1};
    gameObject().engine().LoadScene("Main Menu");
    WipeSecrets();
}
