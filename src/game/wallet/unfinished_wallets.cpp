/*
 * Tracks whether a wallet's creation was completed through a small mark file beside its keystore.
 * MarkUnfinished writes the wallet's address there, IsUnfinished compares it with the address in
 * the keystore, and MarkFinished or SetAside ends the state. All state is on disk: each call asks
 * for the folder afresh and derives both paths from it.
 */
#include "game/wallet/unfinished_wallets.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/io/atomic_file.h"
#include "engine/io/move_aside.h"
#include "game/logging/log.h"
#include "game/wallet/caching_manager.h"
#include "services/wallet/wallet.h"

namespace Game::Wallet {

namespace {

using Services::Keystore::StorageError;

// An address is 48 characters; anything much larger is not a mark.
constexpr std::size_t kMaxMarkBytes = 256;

// Throws when there is no folder. MarkUnfinished and SetAside let that reach their caller, while
// MarkFinished and IsUnfinished catch it and treat it as no mark.
std::filesystem::path Folder() {
    Assets::Scripts::CachingManager* caching = Assets::Scripts::CachingManager::GetInstance();
    if (!caching) throw StorageError("no wallet folder (the application is quitting)");
    return caching->PersistentPath();
}

std::filesystem::path KeystorePath(const std::filesystem::path& folder, std::string_view name) {
    // The extension is appended, not replaced, so a name with a dot keeps all of it: "my.wallet"
    // becomes "my.wallet.json".
    return folder / (std::string(name) + ".json");
}

std::filesystem::path MarkPath(const std::filesystem::path& folder, std::string_view name) {
    std::filesystem::path mark = KeystorePath(folder, name);
    // += extends the file name itself, giving "Abcd1.json.pending"; the / operator would make a
    // path below the keystore instead.
    mark += std::string(kUnfinishedMarkSuffix);
    return mark;
}

}  // namespace

void MarkUnfinished(std::string_view name, const std::string& address) {
    const Engine::SaveResult saved = Engine::SaveFileAtomically(MarkPath(Folder(), name), address);
    if (!saved) throw StorageError(saved.error);
}

void MarkFinished(std::string_view name) {
    std::filesystem::path mark;
    try {
        mark = MarkPath(Folder(), name);
    } catch (const StorageError&) {
        return;
    }
    // A missing mark is a normal outcome, so ENOENT passes without a warning and the call can be
    // repeated.
    if (::unlink(mark.c_str()) != 0 && errno != ENOENT)
        Game::Log().Warning("Cannot remove " + mark.string() + ": " + std::strerror(errno));
}

bool IsUnfinished(std::string_view name) {
    std::filesystem::path folder;
    try {
        folder = Folder();
    } catch (const StorageError&) {
        return false;
    }
    const Engine::ReadResult mark = Engine::ReadFile(MarkPath(folder, name), kMaxMarkBytes);
    if (!mark) return false;
    const Engine::ReadResult keystore =
        Engine::ReadFile(KeystorePath(folder, name), Services::Keystore::kMaxKeystoreFileBytes);
    // A mark without a readable keystore counts as nothing unfinished, as when creation was cut
    // after the mark was saved but before the keystore was.
    if (!keystore) return false;
    const auto wallet = Services::Keystore::WalletLibrary::FromKeystoreText(name, keystore.bytes);
    // The comparison is byte for byte, so a mark holding anything besides the address, even a
    // final line feed, does not match.
    return wallet && wallet->GetAccount().GetAddress() == mark.bytes;
}

std::filesystem::path SetAside(std::string_view name) {
    const std::filesystem::path folder = Folder();
    // The keystore moves before the mark is dropped. If the move fails, the exception leaves the
    // mark in place and the name still counts as unfinished; if the process ends in between, the
    // leftover mark has no keystore and is ignored.
    const Engine::MoveAsideResult moved =
        Engine::MoveAside(KeystorePath(folder, name), kSetAsideTag);
    if (!moved) throw StorageError(moved.status.error);
    MarkFinished(name);
    Game::Log().Warning("The unfinished wallet " + std::string(name) +
                        " (its cloud account was never made) was moved to " + moved.to.string() +
                        "; its recovery phrase still restores it.");
    return moved.to;
}

}  // namespace Game::Wallet
