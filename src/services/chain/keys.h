// Key pairs of the two account key types: sr25519 (a mini secret expanded in Ed25519 mode
// on ristretto255, as schnorrkel does) and Ed25519 (the 32-byte seed as an Ed25519 seed).
#pragma once

#include <cstdint>

#include "services/chain/bytes.h"

namespace Services::Chain {

// Numeric values are the keystore file's `KeyType` member.
enum class KeyType : int { Ed25519 = 0, Sr25519 = 1 };

// How a mini secret becomes a secret key. Only Ed25519 mode (SHA-512, clamp, divide by the
// cofactor) is offered; it is what Substrate uses for sr25519 accounts.
enum class ExpansionMode { Ed25519 };

struct KeyPair {
    SecretKey
        secretKey;  // sr25519: scalar (32) || nonce (32); Ed25519: seed (32) || public key (32)
    PublicKey publicKey;
};

class Sr25519 {
public:
    // Expands the mini secret: h = SHA-512(mini); key = clamp(h[0..32]) / 8 (little-endian
    // shift right by 3); nonce = h[32..64]; public key = ristretto255(key * B).
    [[nodiscard]] static KeyPair ExpandMiniSecret(const MiniSecret& mini,
                                                  ExpansionMode mode = ExpansionMode::Ed25519);
    // True when the 32 bytes are a canonical ristretto255 encoding of a non-identity point.
    [[nodiscard]] static bool IsValidPublicKey(const PublicKey& key);
};

class Ed25519 {
public:
    [[nodiscard]] static KeyPair FromSeed(const MiniSecret& seed);
    [[nodiscard]] static bool IsValidPublicKey(const PublicKey& key);
};

// The key pair of the given type for a 32-byte seed.
[[nodiscard]] KeyPair KeyPairFromSeed(KeyType type, const MiniSecret& seed);
[[nodiscard]] bool IsValidPublicKey(KeyType type, const PublicKey& key);

}  // namespace Services::Chain
