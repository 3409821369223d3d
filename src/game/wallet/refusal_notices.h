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

// Why the name step must stop for `name` (already trimmed): the keystore's name rule, or a
// stored keystore under the name that is not the wallet of `key` (judged only when the key is
// known). Empty when the name may go on.
[[nodiscard]] std::string NameRefusal(std::string_view name,
                                      const std::optional<Services::Chain::PublicKey>& key);

// Why a create of the wallet of `key` under `name` with `password` was refused: the name
// step's reasons first, then the password rule. Never empty: a refusal the rules do not
// explain is reported as the stored keystore under the name.
[[nodiscard]] std::string CreateRefusal(std::string_view name, std::string_view password,
                                        const std::optional<Services::Chain::PublicKey>& key);

}  // namespace Game::Wallet
