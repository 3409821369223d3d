// The create-wallet screen of "Corvanel": Canvas/CreateWalletScreen (CreateWallet) with
//   MnemonicScreen/{Heading, WordsContainer (word tiles "MnemonicWord(Clone)"/Label),
//                   BackupToggle, CopyButton, NextButton, BackButton}
//   WalletNameScreen/{WalletNameField, WalletNameNotice, WalletNameRefusal, EmailField,
//                     EmailNotice, SetupButton}
//   PasswordScreen/{PasswordField, PasswordEyeButton, ConfirmPasswordField, ConfirmEyeButton,
//                   PasswordNotice, ContinueButton}
//   VerificationScreen/{CodeField, VerifyCodeButton, TimerText, ResendButton, CreateButton}
// The phrase panel shows first. ContinueButton completes the password set-up and, once the
// temporary wallet is stored and the code mail asked for, opens the verification panel;
// CreateButton creates the wallet.
#include "game/wallet/create_wallet.h"
#include "scenes/corvanel_widgets.h"

namespace Scenes::Corvanel {

namespace {

// An eye button's caption says what a press does: "Show" while its field hides the password,
// "Hide" while it shows it.
class RevealCaption : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> field;
    Engine::Ref<Engine::Text> caption;
    // Reads the field's content type again on every late update, so the caption follows any code
    // that changes it and no toggle handler has to remember to update the text.
    void LateUpdate() override {
        // Either reference can be empty, for instance when CaptionEye found no label; the caption
        // is then left alone.
        if (!field || !caption) return;
        caption->text =
            field->contentType == Engine::InputField::ContentType::Password ? "Show" : "Hide";
    }
};

void CaptionEye(Engine::Button& eye, Engine::InputField& field) {
    auto& reveal = eye.gameObject().AddComponent<RevealCaption>();
    reveal.field = &field;
    // The caption goes into the button's existing "Label" child. Without that child the component
    // is still added but has no text to write to.
    if (Engine::Transform* label = eye.gameObject().transform().Find("Label")) {
        reveal.caption = label->gameObject().GetComponent<Engine::Text>();
        if (reveal.caption) reveal.caption->fontSize = 34;
    }
    // Run once by hand so that the caption is already right before the first regular LateUpdate.
    reveal.LateUpdate();
}

// Describes one word tile for CreateWallet to copy per word. The label has the same placement and
// size as the root, 320 by 110 around 160, 55 (half of each), so background and text change size
// together.
Engine::TemplateRef WordTileTemplate() {
    return Engine::MakeTemplate("MnemonicWord", [](Engine::SceneObject& root) {
        root.AddComponent<Engine::RectTransform>().Place(160, 55, 320, 110);
        root.AddComponent<Engine::Image>().color = kFieldColor;
        MakeLabel(root.engine(), root, "Label", "", 160, 55, 320, 110, 40);
    });
}
}  // namespace

// Builds the panels and their controls first, then hands them to the CreateWallet component, then
// binds the buttons. The hub is needed only as the target of the Back button; the returned screen
// lets BuildCorvanel bind the hub's own button that opens this one.
Engine::SceneObject& BuildCreateWalletScreen(Engine::Engine& engine, Engine::SceneObject& canvas,
                                             Engine::SceneObject& hub) {
    // Starts switched off, until the hub's Create Wallet button shows it. The phrase panel below
    // is not switched off itself, so it is what appears when the screen opens.
    Engine::SceneObject& screen = MakePanel(engine, canvas, "CreateWalletScreen", false);
    auto& cw = screen.AddComponent<CreateWallet>();

    // Phrase panel.
    Engine::SceneObject& mnemonic = MakePanel(engine, screen, "MnemonicScreen");
    MakeText(engine, mnemonic, "Heading", "Write down your recovery phrase", 540, 200, 1000, 100,
             48);
    // Holds no tiles at this point; it is passed to CreateWallet below together with the tile
    // template.
    Engine::SceneObject& words = engine.CreateObject("WordsContainer", &mnemonic);
    words.AddComponent<Engine::RectTransform>().Place(540, 560, 992, 476);
    words.AddComponent<WordGrid>();
    Engine::Toggle& backup =
        MakeToggle(engine, mnemonic, "BackupToggle", "I have written the phrase down", 540, 920);
    Engine::Button& copy = MakeButton(engine, mnemonic, "CopyButton", "Copy Phrase", 540, 1060);
    Engine::Button& next = MakeButton(engine, mnemonic, "NextButton", "Next", 540, 1220);
    Engine::Button& back = MakeButton(engine, mnemonic, "BackButton", "Back", 540, 1380);

    // Name panel.
    Engine::SceneObject& namePanel = MakePanel(engine, screen, "WalletNameScreen", false);
    MakeText(engine, namePanel, "Heading", "Name your wallet", 540, 200, 1000, 100, 48);
    Engine::InputField& nameField =
        MakeField(engine, namePanel, "WalletNameField", "Wallet name", 540, 400);
    // Puts the rule of IsScreenWalletName into words: more than 4 units means at least five for
    // ordinary letters. Text and rule have to change together.
    Engine::Text& nameNotice =
        MakeText(engine, namePanel, "WalletNameNotice",
                 "At least five characters, with an upper-case letter and a number.", 540, 490,
                 1000, 80, 30);
    // Starts empty and is separate from the notice above, so a refusal can be shown without
    // overwriting the rule.
    Engine::Text& nameRefusal =
        MakeText(engine, namePanel, "WalletNameRefusal", "", 540, 560, 1000, 60, 26);
    Engine::InputField& email =
        MakeField(engine, namePanel, "EmailField", "E-mail address", 540, 640);
    email.contentType = Engine::InputField::ContentType::EmailAddress;
    Engine::Text& emailNotice =
        MakeText(engine, namePanel, "EmailNotice", "", 540, 730, 1000, 80, 30);
    Engine::Button& setup = MakeButton(engine, namePanel, "SetupButton", "Continue", 540, 900);

    // Password panel.
    const PasswordPanel passwordPanel =
        MakePasswordPanel(engine, screen, "PasswordScreen", /*eyes=*/true);
    // These two members are pointers, unlike the password and confirm fields, so dereferencing
    // them relies on eyes being requested in the call above.
    Engine::Button& eye = *passwordPanel.eye;
    Engine::Button& confirmEye = *passwordPanel.confirmEye;

    // Verification panel.
    const CodePanel verification = MakeCodePanel(engine, screen, "VerificationScreen");
    // The timer and the two buttons below are added to the panel that MakeCodePanel returned,
    // beside the code controls it made itself.
    Engine::Text& timer =
        MakeText(engine, verification.panel, "TimerText", "", 540, 680, 1000, 80, 36);
    Engine::Button& resend =
        MakeButton(engine, verification.panel, "ResendButton", "Resend Code", 540, 800);
    Engine::Button& createButton =
        MakeButton(engine, verification.panel, "CreateButton", "Create Wallet", 540, 1000);

    // The component has existed since the screen was made, but its references are filled only
    // here, once the controls they point at exist. A control added above has no effect on
    // CreateWallet until it is assigned in this block.
    cw.mnemonicScreen = &mnemonic;
    cw.walletNameScreen = &namePanel;
    cw.passwordSetupScreen = &passwordPanel.panel;
    // Hands over both panels' common controls in one call; the eye buttons, timer and resend
    // button are assigned separately below.
    WirePasswordAndCode(cw, passwordPanel, verification);
    cw.walletNameField = &nameField;
    cw.verifyEmailField = &email;
    cw.setupWalletNameButton = &setup;
    cw.emailValidText = &emailNotice;
    cw.walletNameNotice = &nameNotice;
    cw.walletNameRefusalText = &nameRefusal;
    cw.backupMnemonicToggle = &backup;
    cw.buttonMnemonicNext = &next;
    cw.createWalletButton = &createButton;
    cw.togglePasswordButton = &eye;
    // The icon is the Image on the eye button's own object, not on a child, so changing it changes
    // the button's own picture.
    cw.togglePasswordIcon = eye.gameObject().GetComponent<Engine::Image>();
    cw.eyeOpenIcon = "eye_open";
    cw.eyeClosedIcon = "eye_closed";
    cw.confirmTogglePasswordButton = &confirmEye;
    cw.confirmTogglePasswordIcon = confirmEye.gameObject().GetComponent<Engine::Image>();
    cw.confirmEyeOpenIcon = "eye_open";
    cw.confirmEyeClosedIcon = "eye_closed";
    // Each caption follows only the field passed here. Swapping the two fields would make each
    // button describe the other one's state.
    CaptionEye(eye, passwordPanel.password);
    CaptionEye(confirmEye, passwordPanel.confirm);
    cw.timerText = &timer;
    cw.resendValidationCodeButton = &resend;
    cw.mnemonicWordTemplate = WordTileTemplate();
    cw.mnemonicWordsContainer = &words;

    Bind(copy, "CopyMnemonicClicked", Op(cw, &CreateWallet::CopyMnemonicClicked));
    Bind(next, "ShowWalletNameSetupScreen", Op(cw, &CreateWallet::ShowWalletNameSetupScreen));
    // The reverse of the switch BuildCorvanel binds to open this screen. It is bound to the two
    // objects alone and calls nothing on CreateWallet.
    Bind(back, "SetActive", Switch(screen, hub));
    Bind(setup, "SetupWalletName", Op(cw, &CreateWallet::SetupWalletName));
    // Captures a Ref instead of the plain reference, so a press after the component is gone does
    // nothing.
    Bind(passwordPanel.proceed, "OnPasswordSetupCompleted", [c = Engine::Ref<CreateWallet>(cw)] {
        if (!c) return;
        c->OnPasswordSetupCompleted();
        // The set-up call can end without finishing, so PasswordSetupDone decides whether the
        // verification panel opens; without it a refused password would still lead on. The Ref is
        // tested again because the call before may have ended the component's life.
        if (c && c->PasswordSetupDone()) c->ShowVerificationScreen();
    });
    Bind(createButton, "OnCreateWalletButtonClicked",
         Op(cw, &CreateWallet::OnCreateWalletButtonClicked));
    // Bound here rather than left to CreateWallet's own wiring, which it only adds to a resend
    // button without bindings: the hub binds a click sound to every button.
    Bind(resend, "OnResendValidationCodeButtonClicked",
         Op(cw, &CreateWallet::OnResendValidationCodeButtonClicked));
    return screen;
}

}  // namespace Scenes::Corvanel
