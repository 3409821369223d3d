// ImportWallet: the screens on which a player brings in an existing wallet from its 12-word
// recovery phrase. The player types the phrase, a wallet name and an e-mail address (checked
// by the backend), then a password (the keystore library's rule); completing the password
// set-up derives and stores a temporary wallet and has a verification code mailed. "Import"
// derives and stores the wallet again, makes its address the identity and loads "Main Menu"
// after 1 s. An imported wallet gets no wallet name, e-mail registration or cloud account.
//
// At start-up the component keeps its own object across scene loads; place it on a root
// object of its own (its panels may live elsewhere and end with their scene). Once the menu
// load has been asked for, the password and the phrase are wiped: the kept component has no
// further use for them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "game/backend/records.h"
#include "services/chain/account.h"

namespace Assets::Scripts {
class ValidateEmail;
class EVerifyAPI;
class VerifyECode;
}  // namespace Assets::Scripts

class ImportWallet : public Engine::Component {
public:
    // The backend's two spellings, kept as it expects them.
    static constexpr const char* kMailGameName = "Starvane Conquest";
    static constexpr const char* kCheckGameName = "StarVane Conquest";

    // ---- scene data
    Engine::Ref<Engine::SceneObject> ImportWalletScreen;
    Engine::Ref<Engine::SceneObject> ImportWalletPasswordScreen;
    Engine::Ref<Engine::SceneObject> verificationScreen;
    Engine::Ref<Engine::InputField> walletNameField;
    Engine::Ref<Engine::InputField> mnemonicField;
    Engine::Ref<Engine::InputField> verifyEmailField;
    Engine::Ref<Engine::Button> setupWalletNameButton;
    Engine::Ref<Engine::Text> emailValidText;
    Engine::Ref<Engine::InputField> passwordField;
    Engine::Ref<Engine::InputField> confirmPasswordField;
    Engine::Ref<Engine::Text> passwordValidationText;
    Engine::Ref<Engine::Button> importWalletButton;
    Engine::Ref<Engine::InputField> verificationCodeField;
    Engine::Ref<Engine::Button> verifyCodeButton;
    // Why the first panel cannot go on with the typed name (the keystore's name rule, or
    // another wallet stored under it); empty while it can.
    Engine::Ref<Engine::Text> walletNameRefusalText;

    void ShowPasswordSetupScreen();
    void ShowVerificationScreen();
    void OnMnemonicChanged(const std::string& input);
    void OnWalletNameChanged(const std::string& input);
    void OnEmailChanged(const std::string& email);
    void SetupImportWalletName();
    void OnPasswordChanged(const std::string& input);
    void OnPasswordSetupCompleted();
    // True when the code mail was asked for.
    bool SendVerification();
    void OnVerifyCodeButtonClicked();
    void OnImportWalletButtonClicked();

    const std::optional<Services::Chain::Account>& TempAccount() const { return tempAccount; }
    const std::vector<std::string>& MnemonicPieces() const { return mnemonicWords; }

    KV_OPERATIONS(ImportWallet, KV_OP(ImportWallet, ShowPasswordSetupScreen),
                  KV_OP(ImportWallet, ShowVerificationScreen),
                  KV_OP(ImportWallet, SetupImportWalletName),
                  KV_OP(ImportWallet, OnPasswordSetupCompleted),
                  KV_OP(ImportWallet, OnVerifyCodeButtonClicked),
                  KV_OP(ImportWallet, OnImportWalletButtonClicked))

    void Start() override;
    void OnDestroy() override;

private:
    void UpdateSetupWalletNameButtonState();
    Engine::Routine ValidateAndProceed();
    void OnEmailChecked(bool success, std::string message);
    void ShowNotification(const std::string& message, bool isSuccess);
    // True when the library stored the temporary wallet; a refusal shows why.
    bool GenerateTempAccount();
    // Judges the typed name against both rules and the wallet stored under it.
    void JudgeWalletName(bool log);
    Engine::Routine LoadDashboardAfterDelay();
    std::string JoinedPhrase() const;
    void WipeSecrets();

    bool isMnemonicValid = false;
    bool isWalletNameValid = false;
    bool isEmailValid = false;
    // Watch-only: only the address is used.
    std::optional<Services::Chain::Account> tempAccount;
    std::string tempAccountName;
    std::string tempAccountPassword;
    std::vector<std::string> mnemonicWords;
    std::string typedWalletName;  // the name field's text, trimmed
    // The public key of the typed phrase when it is a valid mnemonic, to tell the same wallet
    // from another one stored under the typed name.
    std::optional<Services::Chain::PublicKey> phraseKey;
    Engine::Ref<Assets::Scripts::EVerifyAPI> eVerifyAPI;
    Engine::Ref<Assets::Scripts::VerifyECode> verifyECode;
    Engine::Ref<Assets::Scripts::ValidateEmail> validateEmail;
};
