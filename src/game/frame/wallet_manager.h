// WalletManager: the process-wide holder of the player's identity, the current wallet
// address (SS58 text) and the wallet's display name. Registered as Instance at creation
// when none is registered, and kept across scene loads; a later copy stays alive but
// unregistered. Nothing is stored: both values are empty (none) until a writer runs.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"

class WalletManager : public Engine::Component {
public:
    // The registered holder, or none (a destroyed holder counts as none).
    static WalletManager* Instance();

    // Logs ">> SetWallet <<" and the value; keeps the old address when the value is none
    // or empty.
    void SetWallet(const std::optional<std::string>& value);
    // Logs ">> SetHeader <<" and the value; stores a non-empty value (nothing reads it).
    void SetHeader(const std::optional<std::string>& headerValue);
    // Stores the name exactly as given: none and empty too. Logs nothing.
    void SetWalletName(std::optional<std::string> name) { walletName_ = std::move(name); }

    // None until first set.
    const std::optional<std::string>& GetWalletName() const { return walletName_; }
    const std::optional<std::string>& GetWalletId() const { return wallet_; }

    void Awake() override;

private:
    std::optional<std::string> wallet_;
    std::optional<std::string> walletAddress_;
    std::optional<std::string> walletName_;
};
