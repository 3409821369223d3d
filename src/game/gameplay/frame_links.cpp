#include "game/gameplay/frame_links.h"

namespace GameplayLinks {

void PlayOneShot(std::string_view /*name*/) {}

WalletIdentity CurrentWallet() { return {}; }

}  // namespace GameplayLinks
