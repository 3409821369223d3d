// The gameplay's two links into the application frame: named sounds (AudioManager) and the
// player's identity (WalletManager). Kept in one place so the components do not depend on how
// the frame stores them.
#pragma once

#include <string>
#include <string_view>

namespace GameplayLinks {

// AudioManager.Instance.PlayOneShot(name); nothing when no AudioManager is registered.
void PlayOneShot(std::string_view name);

struct WalletIdentity {
    std::string name;     // wallet name; empty when unset or without a WalletManager
    std::string address;  // SS58 wallet address; empty likewise
};
WalletIdentity CurrentWallet();

}  // namespace GameplayLinks
