// The wallet dashboard of "Corvanel", reached from the hub's DashboardButton:
// Canvas/DashboardPanel (DashboardController, DashboardManager, SelectAccount) with
// WalletNameText, WalletAddressText, DemoAddressText, BalanceText, AmountText and BackButton.
// Its texts are filled when the panel is first shown.
#include "game/wallet/dashboard.h"
#include "scenes/corvanel_widgets.h"

namespace Scenes::Corvanel {

Engine::SceneObject& BuildDashboard(Engine::Engine& engine, Engine::SceneObject& canvas,
                                    Engine::SceneObject& hub) {
    Engine::SceneObject& panel = MakePanel(engine, canvas, "DashboardPanel", false);
    MakeText(engine, panel, "Heading", "Wallet Dashboard", 540, 200, 1000, 100, 56);
    Engine::Text& name =
        MakeText(engine, panel, "WalletNameText", "No wallet selected", 540, 380, 1000, 80, 44);
    Engine::Text& address =
        MakeText(engine, panel, "WalletAddressText", "", 540, 470, 1040, 80, 28);
    Engine::Text& demo = MakeText(engine, panel, "DemoAddressText", "", 540, 620, 1000, 80, 32);
    Engine::Text& balance = MakeText(engine, panel, "BalanceText", "", 540, 710, 1000, 80, 36);
    Engine::Text& amount = MakeText(engine, panel, "AmountText", "", 540, 800, 1000, 80, 36);
    Engine::Button& back = MakeButton(engine, panel, "BackButton", "Back", 540, 1000);

    auto& controller = panel.AddComponent<DashboardController>();
    controller.walletNameText = &name;
    controller.walletAddressText = &address;
    auto& manager = panel.AddComponent<DashboardManager>();
    manager.walletAddressText = &demo;
    manager.walletBalance = &balance;
    manager.amount = &amount;
    panel.AddComponent<SelectAccount>();

    Bind(back, "SetActive", Switch(panel, hub));
    return panel;
}

}  // namespace Scenes::Corvanel
