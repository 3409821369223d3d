// "Corvanel": the wallet hub. Root objects:
//   CachingManager, LogManager, NetworkWalletManager  process-wide components (kept)
//   ImportWallet           the import screen's component (it keeps its own object)
//   Canvas/Title           "Corvanel", over every screen of the hub
//   Canvas/Hub             WalletDisplayManager; Heading, WalletDropdown (+Caption),
//                          MainButtons/{CreateWalletButton, ImportWalletButton, DashboardButton},
//                          LoginPanel (LoginScreen)/{WalletNameText, WalletAddressText,
//                          PasswordField, LoginButton, BackButton}
//   Canvas/CreateWalletScreen, Canvas/ImportScreen, Canvas/DashboardPanel (see their files)
//   AudioManager, UIAudioManager  the sounds of the hub's buttons (see scenes/sounds.h)
#include "engine/ui/controls.h"
#include "game/logging/log_manager.h"
#include "game/wallet/caching_manager.h"
#include "game/wallet/login_screen.h"
#include "game/wallet/network_wallet_manager.h"
#include "game/wallet/wallet_display_manager.h"
#include "scenes/corvanel_widgets.h"
#include "scenes/registry.h"
#include "scenes/sounds.h"

namespace Scenes {

void BuildCorvanel(Engine::Engine& engine) {
    using namespace Corvanel;

    engine.CreateObject("CachingManager").AddComponent<Assets::Scripts::CachingManager>();
    engine.CreateObject("LogManager").AddComponent<Assets::Scripts::Logging::LogManager>();
    engine.CreateObject("NetworkWalletManager")
        .AddComponent<Assets::Scripts::NetworkWalletManager>();

    Engine::SceneObject& canvas = MakeCanvas(engine);
    MakeText(engine, canvas, "Title", "Corvanel", 540, 80, 1000, 100, 48);
    Engine::SceneObject& hub = MakePanel(engine, canvas, "Hub");
    MakeText(engine, hub, "Heading", "Your wallets", 540, 200, 1000, 120, 64);

    Engine::Dropdown& dropdown = MakeDropdown(engine, hub, "WalletDropdown", 540, 400);

    Engine::SceneObject& mainButtons = MakePanel(engine, hub, "MainButtons");
    Engine::Button& create =
        MakeButton(engine, mainButtons, "CreateWalletButton", "Create Wallet", 540, 700);
    Engine::Button& import =
        MakeButton(engine, mainButtons, "ImportWalletButton", "Import Wallet", 540, 860);
    Engine::Button& dashboard =
        MakeButton(engine, mainButtons, "DashboardButton", "Dashboard", 540, 1020);

    Engine::SceneObject& loginPanel = MakePanel(engine, hub, "LoginPanel", false);
    MakeText(engine, loginPanel, "Heading", "Wallet Login", 540, 580, 1000, 100, 56);
    Engine::Text& nameText =
        MakeText(engine, loginPanel, "WalletNameText", "", 540, 690, 1000, 80, 44);
    Engine::Text& addressText =
        MakeText(engine, loginPanel, "WalletAddressText", "", 540, 780, 1040, 80, 28);
    Engine::InputField& password =
        MakeField(engine, loginPanel, "PasswordField", "Password", 540, 920, 800, 100, true);
    Engine::Button& loginButton =
        MakeButton(engine, loginPanel, "LoginButton", "Log In", 540, 1080);
    Engine::Button& loginBack = MakeButton(engine, loginPanel, "BackButton", "Back", 540, 1240);

    auto& login = loginPanel.AddComponent<LoginScreen>();
    login.walletNameText = &nameText;
    login.walletAddressText = &addressText;
    login.passwordField = &password;
    Bind(loginButton, "OnLoginButtonClicked", [l = Engine::Ref<LoginScreen>(login)] {
        if (l) l->OnLoginButtonClicked();
    });
    Bind(loginBack, "SetActive",
         [panel = Engine::Ref<Engine::SceneObject>(loginPanel),
          buttons = Engine::Ref<Engine::SceneObject>(mainButtons),
          d = Engine::Ref<Engine::Dropdown>(dropdown)] {
             if (panel) panel->SetActive(false);
             if (buttons) buttons->SetActive(true);
             if (d) d->SetValueWithoutNotify(0);
             if (d) d->RefreshShownValue();
         });

    auto& display = hub.AddComponent<Assets::Scripts::WalletDisplayManager>();
    display.walletDropdown = &dropdown;
    display.loginPanel = &loginPanel;
    display.mainButtons = &mainButtons;
    display.loginScreen = &login;
    display.createWalletButton = &create;
    display.importWalletButton = &import;

    Engine::SceneObject& createScreen = BuildCreateWalletScreen(engine, canvas, hub);
    Engine::SceneObject& importScreen = BuildImportWalletScreen(engine, canvas, hub);
    Engine::SceneObject& dashboardPanel = BuildDashboard(engine, canvas, hub);
    Bind(create, "SetActive", Switch(hub, createScreen));
    Bind(import, "SetActive", Switch(hub, importScreen));
    Bind(dashboard, "SetActive", Switch(hub, dashboardPanel));

    // Sounds: every button of the hub's screens clicks; the three that open a screen, and the
    // choice of a wallet, play the menu-open sound.
    MakeAudioManager(engine);
    UIAudioManager& ui = MakeUIAudioManager(engine);
    BindClickSounds(canvas, ui);
    for (Engine::Button* opener : {&create, &import, &dashboard}) BindOpenSound(*opener, ui);
    // Choosing a stored wallet (any option after the "select" line) opens the login panel.
    dropdown.onValueChanged.AddPersistentListener(
        "PlayMenuOpen", [u = Engine::Ref<UIAudioManager>(ui)](int option) {
            if (u && option > 0) u->PlayMenuOpen();
        });
}

}  // namespace Scenes
