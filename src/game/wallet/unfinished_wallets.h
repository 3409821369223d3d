// Wallets whose creation was cut off before their cloud account was made.
//
// The create screen stores a wallet twice (at the password step and at Create) and only then
// signs its name and password up as the cloud account. A creation cut off in between (the
// game killed, a full disk, a refused sign-up) leaves a keystore whose name has no account:
// the login cannot sign in with it, and the name step would refuse the name as another
// wallet's for good. So before each of its keystore writes the create screen saves a mark
// beside the keystore, "<name>.json.pending", holding the address of the wallet being
// created, and removes it once the sign-up has made the account (or a login has signed in
// with the wallet, which proves the account exists). The mark is saved before the keystore
// and removed after the account, each atomically, so a cut at any point leaves either no mark
// (and no unfinished keystore) or a mark of the keystore's own address; a mark of another
// address (a later wallet under the name) or an unreadable one counts as none.
//
// The name step of the create screen may take over a name whose keystore is unfinished in
// this sense (also one that differs from it only in letter case): at the password step that
// keystore is moved aside to "<name>.json.unfinished" (or "-2", "-3", ...: nothing is ever
// replaced) before the new wallet is stored, so the key whose phrase the earlier player was
// shown is kept, and importing that phrase restores it. Wallets the create screen finished,
// imported wallets and anything else stored under the name are never taken over.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "services/chain/account.h"

namespace Game::Wallet {

inline constexpr std::string_view kUnfinishedMarkSuffix = ".pending";
inline constexpr std::string_view kSetAsideTag = ".unfinished";

// Saves the mark of `address` beside "<name>.json". Throws Services::Keystore::StorageError
// (with the system's reason) when it cannot be saved, or when no CachingManager can be had.
void MarkUnfinished(std::string_view name, const std::string& address);

// Removes the mark beside "<name>.json", if any; a mark that cannot be removed is a console
// warning (the wallet then stays open to a takeover, which keeps its key).
void MarkFinished(std::string_view name);

// True when "<name>.json" is a regular, readable keystore and the mark beside it holds its
// address.
[[nodiscard]] bool IsUnfinished(std::string_view name);

// Moves the keystore "<name>.json" aside (see above) and drops its mark; writes a console
// warning naming the new place. Throws Services::Keystore::StorageError when it cannot be moved.
std::filesystem::path SetAside(std::string_view name);

}  // namespace Game::Wallet
