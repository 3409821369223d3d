// Why the keystore library would refuse to store a wallet, in words a player understands.
// The wallet screens judge names and passwords by their own, looser rules first; these tell
// the player about the library's narrower ones before a step fails, and about a keystore of
// another wallet that is stored under the name (the library never replaces it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/chain/bytes.h"

namespace Game::Wallet {

inline constexpr const char* kKeystoreNameRuleNotice =
    "A wallet name must be 5 to 20 letters, digits or \"_\" (no spaces or other signs).";
inline constexpr const char* kKeystorePasswordRuleNotice =
    "The wallet could not be stored: its password must be 8 to 20 characters long, with an "
    "upper-case letter, a lower-case letter and a digit.";

// "Another wallet is already stored under the name ..." for `name`.
[[nodiscard]] std::string OtherWalletStoredNotice(std::string_view name);
// For a stored wallet `stored` whose name differs from the typed `name` only in letter case:
// the cloud takes both for one account name.
[[nodiscard]] std::string SameNameOtherCaseNotice(std::string_view name, std::string_view stored);
// For an entry "<name>.json" that is not a file (a folder, a link to nothing, ...): `what` says
// what it is.
[[nodiscard]] std::string NotAWalletFileNotice(std::string_view name, std::string_view what);

// "The wallet could not be stored: <reason>" for a write the storage refused.
[[nodiscard]] std::string StorageFailureNotice(std::string_view reason);

// Whether the name step gives way to a wallet whose creation never made its cloud account
// (unfinished_wallets.h): the create screen takes such a name over, the import screen does not.
enum class UnfinishedWallets { Refuse, TakeOver };

// Why the name step must stop for `name` (already trimmed), judged only when the key is known
// for the entries: the keystore's name rule; an entry "<name>.json" that is not a file; a
// stored keystore under the name that is not the wallet of `key`; a stored wallet whose name
// the cloud account store takes for the same one (Services::Cloud::SameUsername, "GOOD1"
// beside "Good1"). With TakeOver an unfinished wallet under such a name does not stop it.
// Empty when the name may go on.
[[nodiscard]] std::string NameRefusal(std::string_view name,
                                      const std::optional<Services::Chain::PublicKey>& key,
                                      UnfinishedWallets unfinished = UnfinishedWallets::Refuse);

// Why a create of the wallet of `key` under `name` with `password` was refused: the name
// step's reasons first, then the password rule. Never empty: a refusal the rules do not
// explain is reported as the stored keystore under the name.
[[nodiscard]] std::string CreateRefusal(std::string_view name, std::string_view password,
                                        const std::optional<Services::Chain::PublicKey>& key,
                                        UnfinishedWallets unfinished = UnfinishedWallets::Refuse);

}  // namespace Game::Wallet
