// CreateWallet: the screens on which a player makes a new wallet. At start-up it draws a
// fresh 12-word phrase and shows it as word tiles (phrase panel); it judges the wallet name
// and the e-mail address (name panel; the address is then checked by the backend), and the
// password with its confirmation (password panel). Completing the password set-up derives
// and stores a temporary wallet and has the backend mail a verification code, with a 300 s
// resend countdown (verification panel). Creating derives and stores the wallet again, makes
// its address the identity, registers e-mail and wallet with the backend, mails a second
// code, signs the wallet's name and password up as the cloud account and loads "MainMenu".
//
// A creation can be cut off between its first keystore write and the sign-up (the game
// killed, a full disk, a refused sign-up). Each keystore write is preceded by a mark of this
// unfinished creation beside the keystore, removed once the sign-up has made the account, and
// the name step takes a name held only by unfinished wallets over: their keystores are moved
// aside, never deleted (unfinished_wallets.h). So no name stays unusable, and no key whose
// phrase a player was shown is lost. A move or write that cannot be made, or a refusal at
// Create, shows its reason in the password notice (Create brings the password panel back).
// A failed sign-up signs out without clearing an anonymous account's only session token.
//
// Lives in its scene and ends with it; every step runs on the main thread. The phrase is
// shown only on the phrase panel's tiles and can be copied to the clipboard; it, the
// password and the seed never reach a log line.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"
#include "engine/routine/task.h"
#include "engine/ui/controls.h"
#include "game/backend/records.h"
#include "game/wallet/setup_steps.h"
#include "services/chain/account.h"
#include "services/wallet/wallet.h"

namespace Assets::Scripts {
class ValidateEmail;
class EVerifyAPI;
class VerifyECode;
class RegisterEmail;
}  // namespace Assets::Scripts

class CreateWallet : public Engine::Component {
public:
    static constexpr const char* kGameName = "Keepvale: Tower Defense";
    static constexpr float kResendSeconds = 300;

    // ---- scene data
    Engine::Ref<Engine::SceneObject> walletNameScreen;
    Engine::Ref<Engine::SceneObject> passwordSetupScreen;
    Engine::Ref<Engine::SceneObject> verificationScreen;
    Engine::Ref<Engine::SceneObject> mnemonicScreen;
    Engine::Ref<Engine::InputField> walletNameField;
    Engine::Ref<Engine::InputField> verifyEmailField;
    Engine::Ref<Engine::Button> setupWalletNameButton;
    Engine::Ref<Engine::Text> emailValidText;
    Engine::Ref<Engine::Text> walletNameNotice;
    Engine::Ref<Engine::Toggle> backupMnemonicToggle;
    Engine::Ref<Engine::Button> buttonMnemonicNext;
    Engine::Ref<Engine::InputField> passwordField;
    Engine::Ref<Engine::InputField> confirmPasswordField;
    Engine::Ref<Engine::Text> passwordValidationText;
    Engine::Ref<Engine::Button> createWalletButton;
    Engine::Ref<Engine::InputField> verificationCodeField;
    Engine::Ref<Engine::Button> verifyCodeButton;
    Engine::Ref<Engine::Button> togglePasswordButton;
    Engine::Ref<Engine::Image> togglePasswordIcon;
    std::string eyeOpenIcon;
    std::string eyeClosedIcon;
    Engine::Ref<Engine::Button> confirmTogglePasswordButton;
    Engine::Ref<Engine::Image> confirmTogglePasswordIcon;
    std::string confirmEyeOpenIcon;
    std::string confirmEyeClosedIcon;
    Engine::Ref<Engine::Text> timerText;
    Engine::Ref<Engine::Button> resendValidationCodeButton;
    Engine::TemplateRef mnemonicWordTemplate;
    Engine::Ref<Engine::SceneObject> mnemonicWordsContainer;
    // Why the name panel cannot go on with the typed name (the keystore's name rule, or
    // another wallet stored under it); empty while it can.
    Engine::Ref<Engine::Text> walletNameRefusalText;

    // ---- panels (bound in scene data)
    void ShowCopyMnemonicScreen();
    void ShowWalletNameSetupScreen();
    void ShowPasswordSetupScreen();
    void ShowVerificationScreen();

    // ---- handlers (wired at start-up or bound in scene data)
    void OnWalletNameChanged(const std::string& input);
    void OnEmailChanged(const std::string& email);
    void OnBackupToggleChanged(bool isChecked);
    void OnPasswordChanged(const std::string& input);
    void SetupWalletName();
    void CopyMnemonicClicked();
    void TogglePasswordVisibility();
    void ConfirmToggleVisibility();
    void OnPasswordSetupCompleted();
    // True when the code mail was asked for.
    bool SendVerification();
    void OnResendValidationCodeButtonClicked();
    void OnVerifyCodeButtonClicked();
    void SendRegisterEmail();
    void OnCreateWalletButtonClicked();

    // ---- read-only views (tests and scene bindings)
    const std::string& GeneratedMnemonic() const { return generatedMnemonic; }
    const std::string& TempAccountName() const { return tempAccountName; }
    bool HasAcceptedPassword() const { return !tempAccountPassword.empty(); }
    // The last password set-up completion stored the temporary wallet and asked for the code
    // mail: only then may the verification panel open.
    bool PasswordSetupDone() const { return passwordSetupDone; }
    const std::optional<Services::Chain::Account>& TempAccount() const { return tempAccount; }
    float RemainingTime() const { return remainingTime; }
    bool IsPasswordVisible() const { return isPasswordVisible; }
    bool IsConfirmPasswordVisible() const { return isConfirmPasswordVisible; }

    KV_OPERATIONS(CreateWallet, KV_OP(CreateWallet, ShowCopyMnemonicScreen),
                  KV_OP(CreateWallet, ShowWalletNameSetupScreen),
                  KV_OP(CreateWallet, ShowPasswordSetupScreen),
                  KV_OP(CreateWallet, ShowVerificationScreen), KV_OP(CreateWallet, SetupWalletName),
                  KV_OP(CreateWallet, CopyMnemonicClicked),
                  KV_OP(CreateWallet, OnPasswordSetupCompleted),
                  KV_OP(CreateWallet, OnResendValidationCodeButtonClicked),
                  KV_OP(CreateWallet, OnVerifyCodeButtonClicked),
                  KV_OP(CreateWallet, OnCreateWalletButtonClicked))

    void Start() override;
    void OnDestroy() override;

private:
    void UpdateSetupWalletNameButtonState();
    Engine::Routine ValidateAndProceed();
    void OnEmailChecked(bool success, std::string message);
    void ShowNotification(const std::string& message, bool isSuccess);
    static std::string GenerateMnemonic();
    void DisplayMnemonicWords();
    void UpdatePasswordVisibility();
    void confirmUpdatePasswordVisibility();
    Engine::Routine InitializeServices();
    // Stores the wallet of the phrase under the name: moves unfinished wallets that hold the
    // name aside, marks this creation unfinished (unfinished_wallets.h), then has the library
    // write the keystore. nullopt, with nothing moved or written, when the name step's checks
    // (run again: the folder may have changed) or the library's rules refuse; throws
    // Services::Keystore::StorageError when a move or write cannot be made.
    std::optional<Services::Keystore::Wallet> StoreWallet();
    // True when the library stored the temporary wallet; a refusal shows why.
    bool GenerateTempAccount();
    // After a creation that could not store the wallet: the verification panel gives way to
    // the password panel, whose notice says why.
    void ReturnToPasswordPanel();
    bool IsWalletSetupValid();
    void StartCountdown();
    Engine::Routine CountdownRoutine();
    // The address and wallet the code mails and the code check are about.
    Game::Wallet::CodeMailTarget MailTarget() const;
    Engine::Routine CreationFlow();
    // The account step: touches no field of the screen, so it may outlive it.
    static Engine::Task<> CreateVGSAccount(std::string username, std::string password);
    Engine::Routine LoadDashboardAfterDelay();
    void KeepAccount(const Services::Chain::Account& account);

    float remainingTime = 0;
    Engine::RoutineHandle countdownRoutine;
    bool isWalletNameValid = false;
    bool isPasswordVisible = false;
    bool isConfirmPasswordVisible = false;
    bool isEmailValid = false;
    bool passwordSetupDone = false;
    std::string generatedMnemonic;
    // The public key of the phrase, to tell the screen's own wallet from another one stored
    // under the typed name.
    std::optional<Services::Chain::PublicKey> phraseKey;
    // Watch-only: the screen needs only the address, so no private key is kept.
    std::optional<Services::Chain::Account> tempAccount;
    std::string tempAccountName;
    std::string tempAccountPassword;
    Engine::Ref<Assets::Scripts::ValidateEmail> validateEmail;
    Engine::Ref<Assets::Scripts::EVerifyAPI> eVerifyAPI;
    Engine::Ref<Assets::Scripts::VerifyECode> verifyECode;
    Engine::Ref<Assets::Scripts::RegisterEmail> registerEmail;
};
