// The keystore's cryptographic pieces: Base64 (standard alphabet, "=" padding, strict),
// the password key (one SHA-256 of the UTF-8 password; weak, but fixed by the file format)
// and AES-256-CBC with PKCS#7 padding. OpenSSL/libsodium stay inside the .cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "services/chain/bytes.h"

namespace Services::Keystore {

inline constexpr std::size_t kAesKeyBytes = 32;
inline constexpr std::size_t kIvBytes = 16;
using AesKey = Chain::SecretBytes<kAesKeyBytes>;
using Iv = Chain::FixedBytes<kIvBytes>;

[[nodiscard]] std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Strict decoding: padding required, no white space, unused bits zero; nullopt otherwise.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

[[nodiscard]] AesKey PasswordKey(std::string_view password);
[[nodiscard]] Iv RandomIv();

// Throws std::runtime_error only if OpenSSL itself fails.
[[nodiscard]] std::vector<std::uint8_t> AesCbcEncrypt(const AesKey& key, const Iv& iv,
                                                      std::span<const std::uint8_t> plain);
// nullopt for a length that is not a positive multiple of 16 or invalid padding.
[[nodiscard]] std::optional<Chain::SecureBuffer> AesCbcDecrypt(
    const AesKey& key, const Iv& iv, std::span<const std::uint8_t> cipher);

}  // namespace Services::Keystore
