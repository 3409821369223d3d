// The wallet dashboard's texts:
//  - DashboardController shows WalletManager's wallet name and address when it starts;
//  - DashboardManager fills three labels with fixed demonstration texts (no balance is read);
//  - SelectAccount is an empty placeholder.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"

class DashboardController : public Engine::Component {
public:
    Engine::Ref<Engine::Text> walletNameText;
    Engine::Ref<Engine::Text> walletAddressText;

    void Start() override;

private:
    void UpdateUI(const std::string& walletName, const std::string& walletAddress);
};

class DashboardManager : public Engine::Component {
public:
    Engine::Ref<Engine::Text> walletAddressText;
    Engine::Ref<Engine::Text> walletBalance;
    Engine::Ref<Engine::Text> amount;

    void Start() override;

private:
    void Address();
    void Balance();
    void Amount();
};

class SelectAccount : public Engine::Component {};
