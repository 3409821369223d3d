// The player's wallet address as the identity holder (WalletManager) has it, for the
// components of the backend client.
#pragma once

#include <optional>
#include <string>

namespace Assets::Scripts {

// None when there is no identity holder; otherwise its address (none until a wallet is set).
std::optional<std::optional<std::string>> CurrentWalletId();

}  // namespace Assets::Scripts
