/*
 * Drives wallet creation from phrase to name and e-mail, password, mailed code and finished
 * wallet. Start makes the phrase and its public key once; the field listeners keep the accepted
 * name and password, which later steps test for emptiness. The wallet is stored twice through
 * StoreWallet: when the password step completes, which gives the code mail its account, and again
 * in CreationFlow, which then makes it current, registers the e-mail and signs up the cloud
 * account. It stays marked unfinished until that sign-up succeeds.
 */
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
#include "game/wallet/screen_support.h"
#include "game/wallet/setup_steps.h"
#include "game/wallet/stored_wallets.h"
#include "game/wallet/text_rules.h"
#include "game/wallet/unfinished_wallets.h"
#include "game/wallet/word_list.h"
#include "services/chain/bip39.h"
#include "services/cloud/usernames.h"
#include "services/wallet/wallet.h"

using namespace Game::Wallet;
using Assets::Scripts::RegisterEmailRequestBody;
using Services::Cloud::ServicesState;

namespace {

constexpr const char* kPasswordNotice =
    "The password must contain at least seven characters, one uppercase letter, one number, "
    "and one symbol. The password and confirm password fields must match.";

// Shows a password field's text, or hides it behind the password mask, and its eye icon.
void ShowPasswordText(const Engine::Ref<Engine::InputField>& field,
                      const Engine::Ref<Engine::Image>& eye, const std::string& eyeSprite,
                      bool visible) {
    // Field and icon are handled separately, so a screen that lacks one of them still gets the
    // other updated.
    if (auto* f = field.get()) {
        f->contentType = visible ? Engine::InputField::ContentType::Standard
                                 : Engine::InputField::ContentType::Password;
        f->ForceLabelUpdate();
    }
    if (auto* icon = eye.get()) icon->sprite = eyeSprite;
}

// Splits the time into minutes and seconds: 75 gives floor(75 / 60) = 1 and 75 mod 60 = 15, shown
// as "Resend code in: 01:15".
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

// Hides only the name panel, the one it is reached from. The other panel methods also switch just
// one pair, so calling them out of order would leave two panels showing.
void CreateWallet::ShowPasswordSetupScreen() {
    SetActive(walletNameScreen, false);
    SetActive(passwordSetupScreen, true);
}

void CreateWallet::ShowVerificationScreen() {
    SetActive(passwordSetupScreen, false);
    SetActive(verificationScreen, true);
}

// Takes the flow back after a failed creation. With the flag cleared, the password step has to
// complete again before it counts as done.
void CreateWallet::ReturnToPasswordPanel() {
    passwordSetupDone = false;
    SetActive(verificationScreen, false);
    SetActive(passwordSetupScreen, true);
}

// ---- start-up -----------------------------------------------------------------------------

void CreateWallet::Start() {
    // Phrase, key and tiles come before any listener is wired: after an exception the early return
    // leaves this method's handlers unattached, so none of them runs without a phrase.
    try {
        generatedMnemonic = GenerateMnemonic();
        // Kept beside the phrase for as long as the screen lives: StoreWallet derives the address
        // from it and uses it to tell this phrase's own wallet from another stored under the same
        // name.
        phraseKey = Services::Keystore::WalletLibrary::PublicKeyFromMnemonic(
            generatedMnemonic, Services::Chain::KeyType::Sr25519, EnglishWordList());
        DisplayMnemonicWords();
    } catch (const std::exception& e) {
        // No phrase: the screen stays as scene data built it.
        Game::Log().Error(e.what());
        return;
    }

    OnValueChanged(walletNameField, this, &CreateWallet::OnWalletNameChanged);
    OnValueChanged(verifyEmailField, this, &CreateWallet::OnEmailChanged);
    OnValueChanged(backupMnemonicToggle, this, &CreateWallet::OnBackupToggleChanged);
    OnValueChanged(passwordField, this, &CreateWallet::OnPasswordChanged);
    OnValueChanged(confirmPasswordField, this, &CreateWallet::OnPasswordChanged);
    OnClick(verifyCodeButton, this, &CreateWallet::OnVerifyCodeButtonClicked);

    if (auto* resend = resendValidationCodeButton.get()) {
        // Resend stays off until a countdown has run out. The click handler is added only when the
        // event has no persistent listener, so one click does not ask for two mails.
        resend->interactable = false;
        if (resend->onClick.GetPersistentEventCount() == 0)
            resend->onClick.AddListener(
                WeakAction(this, &CreateWallet::OnResendValidationCodeButtonClicked));
    }

    OnClick(togglePasswordButton, this, &CreateWallet::TogglePasswordVisibility);
    UpdatePasswordVisibility();
    OnClick(confirmTogglePasswordButton, this, &CreateWallet::ConfirmToggleVisibility);
    confirmUpdatePasswordVisibility();

    // All three start switched off, and the change listeners wired above are what turn them on.
    SetUsable(createWalletButton, false);
    SetUsable(setupWalletNameButton, false);
    SetUsable(buttonMnemonicNext, false);

    // The request components must be in place before a handler passes them on.
    eVerifyAPI = GetOrAdd<Assets::Scripts::EVerifyAPI>(gameObject());
    verifyECode = GetOrAdd<Assets::Scripts::VerifyECode>(gameObject());
    validateEmail = GetOrAdd<Assets::Scripts::ValidateEmail>(gameObject());
    registerEmail = GetOrAdd<Assets::Scripts::RegisterEmail>(gameObject());

    // Start does not wait for the result. A failure is only logged there, because CreateVGSAccount
    // checks the state and initializes again if needed.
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

// Password and phrase sit in ordinary strings for as long as the screen lives, so they are wiped
// when it goes.
void CreateWallet::OnDestroy() {
    WipeString(tempAccountPassword);
    WipeString(generatedMnemonic);
}

// ---- phrase -------------------------------------------------------------------------------

std::string CreateWallet::GenerateMnemonic() {
    // The entropy buffer wipes itself; only the words are kept.
    Services::Chain::SecureBuffer entropy =
        Services::Chain::Bip39::RandomEntropy(Services::Chain::Bip39::kEntropyBytes12Words);
    // BIP-39 adds a checksum to the entropy: 128 bits plus 4 make 132, read as 12 groups of 11
    // bits, each the index of one word in the 2048-word list.
    return Services::Chain::Bip39::EntropyToMnemonic(entropy.span(), EnglishWordList());
}

void CreateWallet::DisplayMnemonicWords() {
    Engine::SceneObject* container = mnemonicWordsContainer.get();
    if (!container) return;
    Engine::Engine& engine = gameObject().engine();
    // The list is copied first, since destroying a child may change the container's own list while
    // it is being walked.
    const std::vector<Engine::SceneObject*> old = container->transform().children();
    for (Engine::SceneObject* child : old) engine.Destroy(*child);
    if (!mnemonicWordTemplate) return;
    // The words are separated by single spaces, so this gives one tile per word, in phrase order.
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
    // The trimmed text is both what is judged and what is kept, so " Ada ", once accepted, is
    // stored as "Ada".
    const std::string n = TrimWhiteSpace(input);
    const NameVerdict verdict =
        JudgeNameStep(n, phraseKey, walletNameRefusalText, UnfinishedWallets::TakeOver);
    isWalletNameValid = verdict.Accepted();
    // Cleared on refusal; otherwise a name accepted earlier would still be used after the field
    // was edited to a bad one.
    tempAccountName = isWalletNameValid ? n : std::string();
    SetColor(walletNameNotice, isWalletNameValid ? kNoticeGreen : kNoticeRed);
    Game::Log().Info(verdict.screenValid ? "Valid Wallet Name" : "Invalid Wallet Name");
    UpdateSetupWalletNameButtonState();
}

void CreateWallet::OnEmailChanged(const std::string& email) {
    isEmailValid = IsEmailFormat(email);
    ShowNotification("", isEmailValid);
    UpdateSetupWalletNameButtonState();
}

void CreateWallet::UpdateSetupWalletNameButtonState() {
    SetUsable(setupWalletNameButton, isWalletNameValid && isEmailValid);
}

// Serves both the format check and the backend's answer. A failure also turns the name step's
// button off, and it stays off until UpdateSetupWalletNameButtonState next runs with both flags
// true.
void CreateWallet::ShowNotification(const std::string& message, bool isSuccess) {
    ShowNotice(emailValidText, message, isSuccess);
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

// Has no co_await of its own: it hands back the helper's routine, and the answer arrives in
// OnEmailChecked, where a success moves the flow on to the password panel.
Engine::Routine CreateWallet::ValidateAndProceed() {
    return CheckEmailWithBackend(*this, validateEmail, TextOf(verifyEmailField),
                                 WeakListener(this, &CreateWallet::OnEmailChecked));
}

void CreateWallet::OnEmailChecked(bool success, std::string message) {
    ShowNotification(message, success);
    if (success) ShowPasswordSetupScreen();
}

// ---- password -----------------------------------------------------------------------------

void CreateWallet::OnPasswordChanged(const std::string& /*input*/) {
    // Listens to both fields and reads both instead of its argument, because an edit to either can
    // make or break the match.
    const bool valid = TakePassword(passwordField, confirmPasswordField, &IsScreenPassword,
                                    passwordValidationText, kPasswordNotice, tempAccountPassword);
    SetUsable(createWalletButton, valid);
}

void CreateWallet::TogglePasswordVisibility() {
    isPasswordVisible = !isPasswordVisible;
    UpdatePasswordVisibility();
}

void CreateWallet::UpdatePasswordVisibility() {
    ShowPasswordText(passwordField, togglePasswordIcon,
                     isPasswordVisible ? eyeOpenIcon : eyeClosedIcon, isPasswordVisible);
}

void CreateWallet::ConfirmToggleVisibility() {
    isConfirmPasswordVisible = !isConfirmPasswordVisible;
    confirmUpdatePasswordVisibility();
}

void CreateWallet::confirmUpdatePasswordVisibility() {
    ShowPasswordText(confirmPasswordField, confirmTogglePasswordIcon,
                     isConfirmPasswordVisible ? confirmEyeOpenIcon : confirmEyeClosedIcon,
                     isConfirmPasswordVisible);
}

// ---- verification -------------------------------------------------------------------------

void CreateWallet::KeepAccount(const Services::Chain::Account& account) {
    // Copies only the key type and the public key, so tempAccount stays usable after the wallet
    // with its private key is dropped.
    tempAccount.emplace(account.GetKeyType(), account.GetPublicKey());
}

// Callers must handle three outcomes: a wallet, no value for a refusal, and an exception for a
// write that could not be made. The order is judge, set clashing leftovers aside, mark, create; as
// judging comes first, a refused name moves and writes nothing.
std::optional<Services::Keystore::Wallet> CreateWallet::StoreWallet() {
    using Services::Keystore::WalletLibrary;
    // The folder may have changed since the name step: judge the name again before anything
    // is moved or written, and leave the library's own refusals to the library.
    if (!phraseKey ||
        !NameRefusal(tempAccountName, phraseKey, UnfinishedWallets::TakeOver).empty() ||
        !WalletLibrary::IsValidPassword(tempAccountPassword))
        return std::nullopt;
    // Derived from the public key alone, so the address is known before the keystore exists and
    // the mark below can carry it.
    const std::string address =
        Services::Chain::Account(Services::Chain::KeyType::Sr25519, *phraseKey).GetAddress();
    for (const StoredEntry& entry : StoredEntries()) {
        // Compares names by the cloud service's rule, not byte for byte, so an entry can clash
        // although it is spelled differently.
        if (!Services::Cloud::SameUsername(entry.name, tempAccountName)) continue;
        // Only unfinished wallets may be moved; a finished one, or an entry with a notAFile
        // reason, is left where it is.
        if (!entry.notAFile.empty() || !IsUnfinished(entry.name)) continue;
        // This screen's own wallet under this very name is simply stored again.
        if (entry.name == tempAccountName &&
            WalletLibrary::StoredUnder(entry.name, Services::Chain::KeyType::Sr25519, *phraseKey) ==
                Services::Keystore::StoredKeystore::SameKey)
            continue;
        // Reached by an unfinished wallet whose name is spelled differently, or is spelled the
        // same but does not hold this phrase's key.
        SetAside(entry.name);
    }
    // The mark goes down before the keystore. If the program stops between the two, a mark without
    // a wallet remains; the other way round, an unfinished wallet would pass for a finished one.
    MarkUnfinished(tempAccountName, address);
    return WalletLibrary::CreateFromMnemonic(tempAccountPassword, generatedMnemonic,
                                             Services::Chain::KeyType::Sr25519, EnglishWordList(),
                                             tempAccountName);
}

// Stores the wallet as early as the password step. False means a refusal whose reason is already
// on the panel; a storage failure passes through as an exception for OnPasswordSetupCompleted to
// catch.
bool CreateWallet::GenerateTempAccount() {
    std::optional<Services::Keystore::Wallet> wallet = StoreWallet();
    if (!wallet) {
        Game::Log().Error("Temporary wallet creation failed.");
        ShowCreateRefusal(passwordValidationText, tempAccountName, tempAccountPassword, phraseKey,
                          UnfinishedWallets::TakeOver);
        return false;
    }
    KeepAccount(wallet->GetAccount());
    Game::Log().Info("Temporary wallet account generated: " + tempAccount->GetAddress());
    return true;
}

// Logs only whether each part is filled, not the name, password or phrase itself.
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
    // Cleared here and set again on the last line, so each exit in between leaves the step not
    // done.
    passwordSetupDone = false;
    Game::Log().Info("Password setup completed.");
    try {
        // Refused: the password panel stays with the reason; no mail, no countdown.
        if (!GenerateTempAccount()) return;
    } catch (const std::exception& e) {
        // A write that could not be made: nothing further, and the panel says why.
        Game::Log().Error(e.what());
        ShowStorageFailure(passwordValidationText, e.what());
        return;
    }
    if (!IsWalletSetupValid()) {
        Game::Log().Error("No wallet is set in WalletManager.");
        return;
    }
    // Stopping here undoes nothing: the wallet is already stored and marked unfinished, and
    // completing the step again goes through StoreWallet once more.
    if (!SendVerification()) return;
    StartCountdown();
    passwordSetupDone = true;
}

// Built anew for each use, so mailing a code and checking it both take the address in the field at
// that moment and the current tempAccount.
CodeMailTarget CreateWallet::MailTarget() const {
    return {TextOf(verifyEmailField), tempAccount, kGameName};
}

bool CreateWallet::SendVerification() {
    return MailVerificationCode(*this, eVerifyAPI, MailTarget());
}

void CreateWallet::StartCountdown() {
    // A countdown still running is stopped first; two of them would both subtract from
    // remainingTime, and the clock would run at double speed.
    if (countdownRoutine) StopRoutine(countdownRoutine);
    countdownRoutine = StartRoutine(CountdownRoutine());
}

Engine::Routine CreateWallet::CountdownRoutine() {
    SetUsable(resendValidationCodeButton, false);
    remainingTime = kResendSeconds;
    while (true) {
        // Shows, waits, then subtracts: from 3 the label reads 00:03, 00:02 and 00:01, and after
        // the third wait it is cleared and resend is turned on.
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
    // Switched off at once, so a second click cannot ask for another mail; CountdownRoutine then
    // keeps it off until the time is up.
    SetUsable(resendValidationCodeButton, false);
    // No mail asked for: no countdown claims one was sent, and resend stays on offer.
    if (!SendVerification()) {
        SetUsable(resendValidationCodeButton, true);
        return;
    }
    if (countdownRoutine) StopRoutine(countdownRoutine);
    countdownRoutine = StartRoutine(CountdownRoutine());
}

void CreateWallet::OnVerifyCodeButtonClicked() {
    CheckVerificationCode(*this, verifyECode, verificationCodeField, MailTarget());
}

void CreateWallet::SendRegisterEmail() {
    // The address comes from KeepAccount, so this has to follow a successful StoreWallet.
    if (!tempAccount || tempAccount->GetAddress().empty()) {
        Game::Log().Error("Wallet address is invalid or missing!");
        return;
    }
    RegisterEmailRequestBody body;
    body.email_address = TextOf(verifyEmailField);
    body.wallet_address = tempAccount->GetAddress();
    body.game_name = kGameName;
    // Started without waiting, so CreationFlow goes on while the request runs.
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
    // A write that cannot be made, or a refusal, ends the creation here; the password panel
    // comes back with the reason, and Continue stores the wallet again.
    std::optional<Services::Keystore::Wallet> wallet;
    try {
        // Normally the second time this wallet is stored: the same-key check in StoreWallet then
        // passes over its own unfinished entry instead of setting it aside.
        wallet = StoreWallet();
    } catch (const std::exception& e) {
        Game::Log().Error(e.what());
        ShowStorageFailure(passwordValidationText, e.what());
        ReturnToPasswordPanel();
        co_return;
    }
    if (!wallet) {
        Game::Log().Info("Wallet creation failed.");
        ShowCreateRefusal(passwordValidationText, tempAccountName, tempAccountPassword, phraseKey,
                          UnfinishedWallets::TakeOver);
        ReturnToPasswordPanel();
        co_return;
    }
    KeepAccount(wallet->GetAccount());
    // Released before the first co_await; otherwise the key would stay in the coroutine frame
    // during the cloud calls that follow. KeepAccount has to come first, as it reads from the
    // wallet.
    wallet.reset();  // drops the private key
    const std::string address = tempAccount->GetAddress();
    Game::Log().Info("Wallet created with name: " + tempAccountName);
    Game::Log().Info("Wallet Address: " + address);

    // The wallet becomes current before any cloud work, so a refused sign-up leaves it in use,
    // though still marked unfinished.
    MakeCurrentWallet(address);

    SendRegisterEmail();
    SendVerification();

    // A refused sign-up returns normally, so the dashboard is loaded then as well. A failed
    // Initialize throws instead and ends the flow before that.
    Engine::Task<> account = CreateVGSAccount(tempAccountName, tempAccountPassword);
    co_await account;

    StartRoutine(LoadDashboardAfterDelay());
}

Engine::Task<> CreateWallet::CreateVGSAccount(std::string username, std::string password) {
    // Both parameters are copies held in the coroutine frame, which keeps the references captured
    // by the lambdas below valid across each co_await. The password copy is wiped on every way
    // out, exceptions included.
    const Services::Chain::WipeOnExit wipePassword(password);

    if (WalletManager* manager = WalletManager::Instance()) manager->SetWalletName(username);

    Services::Cloud::ICloudServices& cloud = Game::Platform::Cloud();
    // Covers the case where the initialization begun in Start failed or has not finished yet.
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
        // No account was made for this wallet, which stays marked unfinished. Whoever was
        // signed in is signed out, and the stored session token is cleared unless it is an
        // anonymous account's only key: that account must stay resumable.
        Game::Platform::Cloud().SignOutSparingOnlyKey();
        co_return;
    }
    // The sign-up alone decides this: if the player name update below fails, that is only logged
    // and the wallet still counts as finished.
    MarkFinished(username);

    const std::string current = Game::Platform::Cloud().PlayerName();
    // A player name that is already there is kept; only an empty one is set to the username.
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

// Runs as a routine of its own, so CreationFlow does not wait out the one-second delay and has
// ended before the scene is changed.
Engine::Routine CreateWallet::LoadDashboardAfterDelay() {
    co_await Engine::Wait::Seconds{1};
    gameObject().engine().LoadScene("MainMenu");
}
