// The Substrate seed convention: the mini secret is derived from the BIP-39 ENTROPY (not
// from the phrase text, and not the BIP-39 seed of the words).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "services/chain/bip39.h"
#include "services/chain/bytes.h"

namespace Services::Chain {

inline constexpr int kSubstrateSeedRounds = 2048;

// First 32 bytes of PBKDF2-HMAC-SHA512(password = entropy, salt = "mnemonic" + passphrase,
// 2048 rounds, 64 bytes). Throws std::runtime_error if OpenSSL fails.
[[nodiscard]] MiniSecret MiniSecretFromEntropy(std::span<const std::uint8_t> entropy,
                                               std::string_view passphrase = {});

// Phrase -> entropy (checksum verified) -> mini secret. Throws MnemonicError for a phrase
// that is not a valid mnemonic of the list.
[[nodiscard]] MiniSecret MiniSecretFromMnemonic(std::string_view phrase, const WordList& words,
                                                std::string_view passphrase = {});

}  // namespace Services::Chain
