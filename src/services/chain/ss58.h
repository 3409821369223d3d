// Base58 (Bitcoin alphabet) and SS58 addresses for 32-byte public keys with a one-byte
// address prefix (0..63); the generic Substrate prefix is 42.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/chain/bytes.h"

namespace Services::Chain {

[[nodiscard]] std::string Base58Encode(std::span<const std::uint8_t> bytes);
// nullopt on a character outside the alphabet (or empty text).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> Base58Decode(std::string_view text);

inline constexpr std::uint8_t kSs58GenericPrefix = 42;

class Ss58 {
public:
    // prefix || key || first 2 bytes of BLAKE2b-512("SS58PRE" || prefix || key), in Base58.
    // Prefixes above 63 need the two-byte form, which is not offered: std::invalid_argument.
    [[nodiscard]] static std::string Encode(const PublicKey& key,
                                            std::uint8_t prefix = kSs58GenericPrefix);

    struct Decoded {
        std::uint8_t prefix;
        PublicKey key;
    };
    // Decodes and verifies the checksum; nullopt for bad Base58, wrong length, a two-byte
    // prefix, or a checksum mismatch.
    [[nodiscard]] static std::optional<Decoded> Decode(std::string_view address);
};

}  // namespace Services::Chain
