#include "game/wallet/create_wallet.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/engine.h"
#include "game/frame/wallet_manager.h"
#include "game/logging/log.h"
#include "game/platform/cloud.h"
#include "game/platform/storage.h"
#include "game/wallet/backend_calls.h"
#include "game/wallet/refusal_notices.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/text_rules.h"
#include "game/wallet/word_list.h"
#include "services/chain/bip39.h"
#include "services/wallet/wallet.h"

using namespace Game::Wallet;
using Assets::Scripts::EVerifyRequestBody;
using Assets::Scripts::RegisterEmailRequestBody;
using Assets::Scripts::ValidateEmailRequestBody;
using Assets::Scripts::VerifyECodeRequestBody;
using Services::Cloud::ServicesState;

namespace {

constexpr const char* kPasswordNotice =
    "The password must contain at least seven characters, one uppercase letter, one number, "
    "and one symbol. The password and confirm password fields must match.";

template <class T>
Engine::Ref<T> GetOrAdd(Engine::SceneObject& object) {
    if (T* existing = object.GetComponent<T>()) return existing;
    return &object.AddComponent<T>();
}

std::string CountdownText(float remaining) {
    const int minutes = static_cast<int>(std::floor(remaining / 60));
    const int seconds = static_cast<int>(std::floor(std::fmod(remaining, 60.0f)));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Resend code in: %02d:%02d", minutes, seconds);
    return buffer;
}

}  // namespace

// ---- panels -------------------------------------------------------------------------------

void CreateWallet::ShowCopyMnemonicScreen() {
    SetActive(walletNameScreen, false);
    SetActive(mnemonicScreen, true);
}

void CreateWallet::ShowWalletNameSetupScreen() {
    SetActive(mnemonicScreen, false);
    SetActive(walletNameScreen, true);
}

void CreateWallet::ShowPasswordSetupScreen() {
    SetActive(walletNameScreen, false);
    SetActive(passwordSetupScreen, true);
}

void CreateWallet::ShowVerificationScreen() {
    SetActive(passwordSetupScreen, false);
    SetActive(verificationScreen, true);
}

// ---- start-up -----------------------------------------------------------------------------

void CreateWallet::Start() {
    try {
        generatedMnemonic = GenerateMnemonic();
        phraseKey = Services::Keystore::WalletLibrary::PublicKeyFromMnemonic(
            generatedMnemonic, Services::Chain::KeyType::Sr25519, EnglishWordList());
        DisplayMnemonicWords();
    } catch (const std::exception& e) {
        // No phrase: the screen stays as scene data built it.
        Game::Log().Error(e.what());
        return;
    }

    if (auto* f = walletNameField.get())
        f->onValueChanged.AddListener(WeakListener(this, &CreateWallet::OnWalletNameChanged));
    if (auto* f = verifyEmailField.get())
        f->onValueChanged.AddListener(WeakListener(this, &CreateWallet::OnEmailChanged));
    if (auto* t = backupMnemonicToggle.get())
        t->onValueChanged.AddListener(WeakListener(this, &CreateWallet::OnBackupToggleChanged));
    if (auto* f = passwordField.get())
        f->onValueChanged.AddListener(WeakListener(this, &CreateWallet::OnPasswordChanged));
    if (auto* f = confirmPasswordField.get())
        f->onValueChanged.AddListener(WeakListener(this, &CreateWallet::OnPasswordChanged));
    if (auto* b = verifyCodeButton.get())
        b->onClick.AddListener(WeakAction(this, &CreateWallet::OnVerifyCodeButtonClicked));

    if (auto* resend = resendValidationCodeButton.get()) {
        resend->interactable = false;
        if (resend->onClick.GetPersistentEventCount() == 0)
            resend->onClick.AddListener(
                WeakAction(this, &CreateWallet::OnResendValidationCodeButtonClicked));
    }

    if (auto* b = togglePasswordButton.get())
        b->onClick.AddListener(WeakAction(this, &CreateWallet::TogglePasswordVisibility));
    UpdatePasswordVisibility();
    if (auto* b = confirmTogglePasswordButton.get())
        b->onClick.AddListener(WeakAction(this, &CreateWallet::ConfirmToggleVisibility));
    confirmUpdatePasswordVisibility();

    SetUsable(createWalletButton, false);
    SetUsable(setupWalletNameButton, false);
    SetUsable(buttonMnemonicNext, false);

    eVerifyAPI = GetOrAdd<Assets::Scripts::EVerifyAPI>(gameObject());
    verifyECode = GetOrAdd<Assets::Scripts::VerifyECode>(gameObject());
    validateEmail = GetOrAdd<Assets::Scripts::ValidateEmail>(gameObject());
    registerEmail = GetOrAdd<Assets::Scripts::RegisterEmail>(gameObject());

    StartRoutine(InitializeServices());
}

Engine::Routine CreateWallet::InitializeServices() {
    // Awaitables are named locals: a temporary in a co_await expression is not safe here.
    auto call = CloudCall<Services::Cloud::Done>(
        [](auto done) { Game::Platform::Cloud().Initialize(std::move(done)); });
    auto result = co_await call;
    if (result.Ok())
        Game::Log().Info("Veyra Services initialized successfully.");
    else
        Game::Log().Error("Failed to initialize Veyra Services: " + result.Error().message);
}

void CreateWallet::OnDestroy() {
    WipeString(tempAccountPassword);
    WipeString(generatedMnemonic);
}

// ---- phrase -------------------------------------------------------------------------------

std::string CreateWallet::GenerateMnemonic() {
    // The entropy buffer wipes itself; only the words are kept.
    Services::Chain::SecureBuffer entropy =
        Services::Chain::Bip39::RandomEntropy(Services::Chain::Bip39::kEntropyBytes12Words);
    return Services::Chain::Bip39::EntropyToMnemonic(entropy.span(), EnglishWordList());
}

void CreateWallet::DisplayMnemonicWords() {
    Engine::SceneObject* container = mnemonicWordsContainer.get();
    if (!container) return;
    Engine::Engine& engine = gameObject().engine();
    const std::vector<Engine::SceneObject*> old = container->transform().children();
    for (Engine::SceneObject* child : old) engine.Destroy(*child);
    if (!mnemonicWordTemplate) return;
    for (const std::string& word : SplitAtSingleSpaces(generatedMnemonic)) {
        Engine::SceneObject& tile = engine.Instantiate(*mnemonicWordTemplate, container);
        if (auto* label = tile.GetComponentInChildren<Engine::Text>()) label->text = word;
    }
}

void CreateWallet::CopyMnemonicClicked() {
    if (generatedMnemonic.empty()) {
        Game::Log().Info("No mnemonic available to copy.");
        return;
    }
    Game::Platform::Clipboard().SetText(generatedMnemonic);
    Game::Log().Info("Mnemonic copied to clipboard!");
}

// ---- name and e-mail ----------------------------------------------------------------------

void CreateWallet::OnWalletNameChanged(const std::string& input) {
    const std::string n = TrimWhiteSpace(input);
    const bool screenValid = IsScreenWalletName(n);
    // A name the keystore would refuse, or one that holds another wallet, stops here rather
    // than at the password step (where a stored wallet would otherwise be at stake).
    const std::string refusal = screenValid ? NameRefusal(n, phraseKey) : std::string();
    isWalletNameValid = screenValid && refusal.empty();
    if (isWalletNameValid) {
        SetColor(walletNameNotice, kNoticeGreen);
        tempAccountName = n;
    } else {
        SetColor(walletNameNotice, kNoticeRed);
        tempAccountName.clear();
    }
    Game::Log().Info(screenValid ? "Valid Wallet Name" : "Invalid Wallet Name");
    ShowNameRefusal(refusal);
    UpdateSetupWalletNameButtonState();
}

void CreateWallet::ShowNameRefusal(const std::string& why) {
    if (Engine::Text* t = walletNameRefusalText.get()) {
        t->text = why;
        t->color = kNoticeRed;
    }
}

void CreateWallet::OnEmailChanged(const std::string& email) {
    isEmailValid = ValidateEmailFormat(email);
    ShowNotification("", isEmailValid);
    UpdateSetupWalletNameButtonState();
}

bool CreateWallet::ValidateEmailFormat(const std::string& email) {
    return IsEmailFormat(email);
}

void CreateWallet::UpdateSetupWalletNameButtonState() {
    SetUsable(setupWalletNameButton, isWalletNameValid && isEmailValid);
}

void CreateWallet::ShowNotification(const std::string& message, bool isSuccess) {
    if (Engine::Text* label = emailValidText.get()) {
        label->text = message;
        label->color = isSuccess ? kNoticeGreen : kNoticeRed;
        label->gameObject().SetActive(true);
    }
    if (!isSuccess) SetUsable(setupWalletNameButton, false);
}

void CreateWallet::OnBackupToggleChanged(bool /*isChecked*/) {
    UpdateSetupWalletNameButtonState();
    SetUsable(buttonMnemonicNext, true);
}

void CreateWallet::SetupWalletName() {
    if (tempAccountName.empty()) {
        Game::Log().Info("Wallet name is required before proceeding.");
        return;
    }
    StartRoutine(ValidateAndProceed());
}

Engine::Routine CreateWallet::ValidateAndProceed() {
    const std::string e = TrimWhiteSpace(TextOf(verifyEmailField));
    if (e.empty()) co_return;
    ValidateEmailRequestBody body;
    body.email_address = e;
    Engine::Ref<CreateWallet> self = this;
    auto callback = [self](bool success, std::string message) {
        CreateWallet* screen = self.get();
        if (!screen) return;
        screen->ShowNotification(message, success);
        if (success) screen->ShowPasswordSetupScreen();
    };
    if (!validateEmail) co_return;
    const Engine::RoutineHandle validation =
        StartRoutine(validateEmail->ValidateEmailAddress(body, callback));
    co_await validation;
}

// ---- password -----------------------------------------------------------------------------

void CreateWallet::OnPasswordChanged(const std::string& /*input*/) {
    std::string p = TextOf(passwordField);
    std::string c = TextOf(confirmPasswordField);
    const bool valid = IsScreenPassword(p) && p == c;
    WipeString(c);
    WipeString(tempAccountPassword);
    if (valid) {
        tempAccountPassword = p;
        SetColor(passwordValidationText, kNoticeGreen);
    } else {
        SetColor(passwordValidationText, kNoticeRed);
    }
    if (Engine::Text* t = passwordValidationText.get()) t->text = kPasswordNotice;
    SetUsable(createWalletButton, valid);
    WipeString(p);
}

void CreateWallet::TogglePasswordVisibility() {
    isPasswordVisible = !isPasswordVisible;
    UpdatePasswordVisibility();
}

void CreateWallet::UpdatePasswordVisibility() {
    if (auto* f = passwordField.get()) {
        f->contentType = isPasswordVisible ? Engine::InputField::ContentType::Standard
                                           : Engine::InputField::ContentType::Password;
        f->ForceLabelUpdate();
    }
    if (auto* icon = togglePasswordIcon.get())
        icon->sprite = isPasswordVisible ? eyeOpenIcon : eyeClosedIcon;
}

void CreateWallet::ConfirmToggleVisibility() {
    isConfirmPasswordVisible = !isConfirmPasswordVisible;
    confirmUpdatePasswordVisibility();
}

void CreateWallet::confirmUpdatePasswordVisibility() {
    if (auto* f = confirmPasswordField.get()) {
        f->contentType = isConfirmPasswordVisible ? Engine::InputField::ContentType::Standard
                                                  : Engine::InputField::ContentType::Password;
        f->ForceLabelUpdate();
    }
    if (auto* icon = confirmTogglePasswordIcon.get())
        icon->sprite = isConfirmPasswordVisible ? confirmEyeOpenIcon : confirmEyeClosedIcon;
}

// ---- verification -------------------------------------------------------------------------

void CreateWallet::KeepAccount(const Services::Chain::Account& account) {
    tempAccount.emplace(account.GetKeyType(), account.GetPublicKey());
}

bool CreateWallet::GenerateTempAccount() {
    std::optional<Services::Keystore::Wallet> wallet =
        Services::Keystore::WalletLibrary::CreateFromMnemonic(
            tempAccountPassword, generatedMnemonic, Services::Chain::KeyType::Sr25519,
            EnglishWordList(), tempAccountName);
    if (!wallet) {
        Game::Log().Error("Temporary wallet creation failed.");
        if (Engine::Text* t = passwordValidationText.get()) {
            t->text = CreateRefusal(tempAccountName, tempAccountPassword, phraseKey);
            t->color = kNoticeRed;
        }
        return false;
    }
    KeepAccount(wallet->GetAccount());
    Game::Log().Info("Temporary wallet account generated: " + tempAccount->GetAddress());
    return true;
}

bool CreateWallet::IsWalletSetupValid() {
    auto b = [](bool v) { return std::string(v ? "True" : "False"); };
    Game::Log().Info("Wallet Name Valid: " + b(!tempAccountName.empty()) +
                     ", Password Valid: " + b(!tempAccountPassword.empty()) +
                     ", Mnemonic Valid: " + b(!generatedMnemonic.empty()));
    return !tempAccountName.empty() && !tempAccountPassword.empty() && !generatedMnemonic.empty();
}

void CreateWallet::OnPasswordSetupCompleted() {
    if (tempAccountPassword.empty()) {
        Game::Log().Info("Password is required before proceeding");
        return;
    }
    passwordSetupDone = false;
    Game::Log().Info("Password setup completed.");
    try {
        // Refused: the password panel stays with the reason; no mail, no countdown.
        if (!GenerateTempAccount()) return;
    } catch (const std::exception& e) {
        // A write that could not be made, or a phrase the library refused: nothing further.
        Game::Log().Error(e.what());
        return;
    }
    if (!IsWalletSetupValid()) {
        Game::Log().Error("No wallet is set in WalletManager.");
        return;
    }
    if (!SendVerification()) return;
    StartCountdown();
    passwordSetupDone = true;
}

bool CreateWallet::SendVerification() {
    if (!tempAccount || tempAccount->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return false;
    }
    EVerifyRequestBody body;
    body.email_address = TextOf(verifyEmailField);
    body.language = "English";
    body.wallet_address = tempAccount->GetAddress();
    body.game_name = kGameName;
    if (!eVerifyAPI) return false;
    StartRoutine(eVerifyAPI->EmailVerificationAddress(body));
    return true;
}

void CreateWallet::StartCountdown() {
    if (countdownRoutine) StopRoutine(countdownRoutine);
    countdownRoutine = StartRoutine(CountdownRoutine());
}

Engine::Routine CreateWallet::CountdownRoutine() {
    SetUsable(resendValidationCodeButton, false);
    remainingTime = kResendSeconds;
    while (true) {
        if (auto* t = timerText.get()) t->text = CountdownText(remainingTime);
        co_await Engine::Wait::Seconds{1};
        remainingTime -= 1;
        if (remainingTime <= 0) {
            if (auto* t = timerText.get()) t->text.clear();
            SetUsable(resendValidationCodeButton, true);
            co_return;
        }
    }
}

void CreateWallet::OnResendValidationCodeButtonClicked() {
    SetUsable(resendValidationCodeButton, false);
    // No mail asked for: no countdown claims one was sent, and resend stays on offer.
    if (!SendVerification()) {
        SetUsable(resendValidationCodeButton, true);
        return;
    }
    if (countdownRoutine) StopRoutine(countdownRoutine);
    countdownRoutine = StartRoutine(CountdownRoutine());
}

std::optional<VerifyECodeRequestBody> CreateWallet::CreateRequestBody() {
    if (!tempAccount || tempAccount->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return std::nullopt;
    }
    VerifyECodeRequestBody body;
    body.email_address = TextOf(verifyEmailField);
    body.category = "Vantor";
    body.game_name = kGameName;
    body.wallet_address = tempAccount->GetAddress();
    return body;
}

void CreateWallet::OnVerifyCodeButtonClicked() {
    const std::string code = TrimWhiteSpace(TextOf(verificationCodeField));
    if (code.empty()) {
        Game::Log().Error("Verification code is empty!");
        return;
    }
    std::optional<VerifyECodeRequestBody> body = CreateRequestBody();
    if (verifyECode) StartRoutine(verifyECode->EmailVerificationCodeAddress(code, body));
}

void CreateWallet::SendRegisterEmail() {
    if (!tempAccount || tempAccount->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return;
    }
    RegisterEmailRequestBody body;
    body.email_address = TextOf(verifyEmailField);
    body.wallet_address = tempAccount->GetAddress();
    body.game_name = kGameName;
    if (registerEmail) StartRoutine(registerEmail->RegisterEmailAddress(body));
}

// ---- creation -----------------------------------------------------------------------------

void CreateWallet::OnCreateWalletButtonClicked() {
    StartRoutine(CreationFlow());
}

Engine::Routine CreateWallet::CreationFlow() {
    if (tempAccountName.empty() || tempAccountPassword.empty()) {
        Game::Log().Info("Invalid wallet name or password.");
        co_return;
    }
    // A library error (a write that cannot be made) ends the routine here, on the console.
    std::optional<Services::Keystore::Wallet> wallet =
        Services::Keystore::WalletLibrary::CreateFromMnemonic(
            tempAccountPassword, generatedMnemonic, Services::Chain::KeyType::Sr25519,
            EnglishWordList(), tempAccountName);
    if (!wallet) {
        Game::Log().Info("Wallet creation failed.");
        co_return;
    }
    KeepAccount(wallet->GetAccount());
    wallet.reset();  // drops the private key
    const std::string address = tempAccount->GetAddress();
    Game::Log().Info("Wallet created with name: " + tempAccountName);
    Game::Log().Info("Wallet Address: " + address);

    if (WalletManager* manager = WalletManager::Instance())
        manager->SetWallet(address);
    else
        Game::Log().Error("WalletManager.Instance is null! Cannot set current wallet.");

    SendRegisterEmail();
    SendVerification();

    Engine::Task<> account = CreateVGSAccount(tempAccountName, tempAccountPassword);
    co_await account;

    StartRoutine(LoadDashboardAfterDelay());
}

Engine::Task<> CreateWallet::CreateVGSAccount(std::string username, std::string password) {
    const Services::Chain::WipeOnExit wipePassword(password);

    if (WalletManager* manager = WalletManager::Instance()) manager->SetWalletName(username);

    Services::Cloud::ICloudServices& cloud = Game::Platform::Cloud();
    if (cloud.State() != ServicesState::Initialized) {
        auto initCall = CloudCall<Services::Cloud::Done>(
            [](auto done) { Game::Platform::Cloud().Initialize(std::move(done)); });
        auto init = co_await initCall;
        // Not an account failure: it ends the creation.
        if (!init.Ok()) Services::Cloud::ThrowCloudError(init.Error());
    }

    auto report = [](const Services::Cloud::CloudError& error) {
        if (error.IsAuthentication())
            Game::Log().Error("Authentication error: " + error.message);
        else
            Game::Log().Error("Request failed: " + error.message);
    };

    Game::Log().Info("Attempting to create VGS account for username: " + username);
    auto signUpCall = CloudCall<Services::Cloud::PlayerInfo>([&username, &password](auto done) {
        Game::Platform::Cloud().SignUpWithUsernamePassword(username, password, std::move(done));
    });
    auto signUp = co_await signUpCall;
    if (!signUp.Ok()) {
        report(signUp.Error());
        // No account was made for this wallet: a session of another account (an earlier
        // player's, or a stored token) must not stand beside it. The menu then asks to sign in.
        Game::Platform::Cloud().SignOut(/*clearCredentials=*/true);
        co_return;
    }

    const std::string current = Game::Platform::Cloud().PlayerName();
    if (current.empty()) {
        auto updateCall = CloudCall<std::string>([&username](auto done) {
            Game::Platform::Cloud().UpdatePlayerName(username, std::move(done));
        });
        auto update = co_await updateCall;
        if (update.Ok())
            Game::Log().Info("PlayerName successfully updated to: " + username);
        else
            Game::Log().Error("Failed to update PlayerName: " + update.Error().message);
    } else {
        Game::Log().Info("PlayerName already set to: " + current);
    }
    Game::Log().Info("Signed in as: " + Game::Platform::Cloud().PlayerName());
}

Engine::Routine CreateWallet::LoadDashboardAfterDelay() {
    co_await Engine::Wait::Seconds{1};
    gameObject().engine().LoadScene("MainMenu");
}
