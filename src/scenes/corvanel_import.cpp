// The import-wallet screen of "Corvanel": Canvas/ImportScreen with
//   ImportWalletPanel/{WalletNameField, WalletNameRefusal, MnemonicField, EmailField,
//                      EmailNotice, SetupButton, BackButton}
//   ImportPasswordPanel/{PasswordField, ConfirmPasswordField, PasswordNotice, ContinueButton}
//   ImportVerificationPanel/{CodeField, VerifyCodeButton, ImportButton}
// Its ImportWallet component sits on the root object "ImportWallet", which keeps itself across
// scene loads; the panels end with the scene.
#include "game/wallet/import_wallet.h"
#include "scenes/corvanel_widgets.h"

namespace Scenes::Corvanel {

// Builds the import flow as three sibling panels under one hidden screen and hands their controls
// to an ImportWallet component as plain pointers. Only the first panel starts active, so showing
// the screen opens at the name, phrase and e-mail step. The controls are made first, the
// component's members filled next and the clicks bound last. The bindings hold Refs, so a click
// does nothing once its target is gone.
Engine::SceneObject& BuildImportWalletScreen(Engine::Engine& engine, Engine::SceneObject& canvas,
                                             Engine::SceneObject& hub) {
    Engine::SceneObject& screen = MakePanel(engine, canvas, "ImportScreen", false);
    // Created without a parent, so hiding the screen does not deactivate this component.
    auto& iw = engine.CreateObject("ImportWallet").AddComponent<ImportWallet>();

    Engine::SceneObject& first = MakePanel(engine, screen, "ImportWalletPanel");
    MakeText(engine, first, "Heading", "Import a wallet", 540, 200, 1000, 100, 48);
    Engine::InputField& name = MakeField(engine, first, "WalletNameField", "Wallet name", 540, 380);
    // Fits the gap exactly: the name field ends at 380 + 50 = 430, this line spans 430 to 460, and
    // the phrase field starts at 560 - 100 = 460. Moving one means moving the others.
    Engine::Text& nameRefusal =
        MakeText(engine, first, "WalletNameRefusal", "", 540, 445, 1000, 30, 24);
    Engine::InputField& phrase =
        MakeField(engine, first, "MnemonicField", "12-word recovery phrase", 540, 560, 1000, 200);
    Engine::InputField& email = MakeField(engine, first, "EmailField", "E-mail address", 540, 760);
    email.contentType = Engine::InputField::ContentType::EmailAddress;
    Engine::Text& emailNotice = MakeText(engine, first, "EmailNotice", "", 540, 850, 1000, 80, 30);
    Engine::Button& setup = MakeButton(engine, first, "SetupButton", "Continue", 540, 1000);
    Engine::Button& back = MakeButton(engine, first, "BackButton", "Back", 540, 1160);

    const PasswordPanel passwordPanel =
        MakePasswordPanel(engine, screen, "ImportPasswordPanel", /*eyes=*/false);

    const CodePanel verification = MakeCodePanel(engine, screen, "ImportVerificationPanel");
    Engine::Button& importButton =
        MakeButton(engine, verification.panel, "ImportButton", "Import Wallet", 540, 760);

    iw.ImportWalletScreen = &first;
    iw.ImportWalletPasswordScreen = &passwordPanel.panel;
    iw.walletNameField = &name;
    iw.mnemonicField = &phrase;
    iw.verifyEmailField = &email;
    iw.setupWalletNameButton = &setup;
    iw.emailValidText = &emailNotice;
    iw.walletNameRefusalText = &nameRefusal;
    iw.importWalletButton = &importButton;
    // Fills the six password and code members. Verify Code reaches the component only as a pointer
    // here, unlike the buttons bound below.
    WirePasswordAndCode(iw, passwordPanel, verification);

    Bind(setup, "SetupImportWalletName", Op(iw, &ImportWallet::SetupImportWalletName));
    // Hides the whole screen rather than the first panel, so each panel keeps its own active flag.
    Bind(back, "SetActive", Switch(screen, hub));
    Bind(passwordPanel.proceed, "OnPasswordSetupCompleted",
         Op(iw, &ImportWallet::OnPasswordSetupCompleted));
    Bind(importButton, "OnImportWalletButtonClicked",
         Op(iw, &ImportWallet::OnImportWalletButtonClicked));
    return screen;
}

}  // namespace Scenes::Corvanel
