/*
 * Passes sound names and wallet queries on to the frame's managers; without an engine or a
 * manager, sounds are skipped and the identity stays empty.
 */
#include "game/gameplay/frame_links.h"

#include <string>

#include "engine/core/engine.h"
#include "game/frame/audio_manager.h"
#include "game/frame/wallet_manager.h"

namespace GameplayLinks {

void PlayOneShot(std::string_view name) {
    if (!Engine::Engine::HasCurrent()) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayOneShot(std::string(name));
}

WalletIdentity CurrentWallet() {
    WalletIdentity id;
    if (!Engine::Engine::HasCurrent()) return id;
    if (WalletManager* w = WalletManager::Instance()) {
        // An unset value becomes an empty string, which GameManager::SubmitHighScore treats as
        // missing.
        id.name = w->GetWalletName().value_or("");
        id.address = w->GetWalletId().value_or("");
    }
    return id;
}

}  // namespace GameplayLinks
