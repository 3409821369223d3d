#include "services/chain/keys.h"

#include <sodium.h>

#include <stdexcept>

#include "services/chain/crypto_init.h"

namespace Services::Chain {

KeyPair Sr25519::ExpandMiniSecret(const MiniSecret& mini, ExpansionMode mode) {
    (void)mode;  // Ed25519 is the only mode
    EnsureCryptoReady();
    SecretBytes<crypto_hash_sha512_BYTES> h;
    crypto_hash_sha512(h.data(), mini.data(), mini.size());

    SecretBytes<32> key;
    for (std::size_t i = 0; i < 32; ++i) key[i] = h[i];
    key[0] &= 248;
    key[31] &= 63;
    key[31] |= 64;
    // Divide the 256-bit little-endian number by the cofactor 8.
    std::uint8_t carry = 0;
    for (std::size_t i = 32; i-- > 0;) {
        const std::uint8_t byte = key[i];
        key[i] = static_cast<std::uint8_t>((byte >> 3) | carry);
        carry = static_cast<std::uint8_t>(byte << 5);
    }
    // key < 2^252 < group order, so it is already a reduced scalar; the base multiplication
    // only clears bit 255 (already zero) and uses it as it is.
    KeyPair pair;
    SecretBytes<32> scalarCopy(key);
    if (crypto_scalarmult_ristretto255_base(pair.publicKey.data(), scalarCopy.data()) != 0) {
        throw std::runtime_error("sr25519 expansion produced the identity");
    }
    for (std::size_t i = 0; i < 32; ++i) {
        pair.secretKey[i] = key[i];
        pair.secretKey[32 + i] = h[32 + i];
    }
    return pair;
}

bool Sr25519::IsValidPublicKey(const PublicKey& key) {
    EnsureCryptoReady();
    // libsodium accepts the identity (encoded as 32 zero bytes) as a valid point; no secret
    // key gives it, so it is refused here.
    return crypto_core_ristretto255_is_valid_point(key.data()) == 1 &&
           sodium_is_zero(key.data(), key.size()) == 0;
}

KeyPair Ed25519::FromSeed(const MiniSecret& seed) {
    EnsureCryptoReady();
    KeyPair pair;
    if (crypto_sign_ed25519_seed_keypair(pair.publicKey.data(), pair.secretKey.data(),
                                         seed.data()) != 0) {
        throw std::runtime_error("Ed25519 key generation failed");
    }
    return pair;
}

bool Ed25519::IsValidPublicKey(const PublicKey& key) {
    EnsureCryptoReady();
    return crypto_core_ed25519_is_valid_point(key.data()) == 1;
}

KeyPair KeyPairFromSeed(KeyType type, const MiniSecret& seed) {
    switch (type) {
        case KeyType::Sr25519:
            return Sr25519::ExpandMiniSecret(seed);
        case KeyType::Ed25519:
            return Ed25519::FromSeed(seed);
    }
    throw std::invalid_argument("unknown key type");
}

bool IsValidPublicKey(KeyType type, const PublicKey& key) {
    switch (type) {
        case KeyType::Sr25519:
            return Sr25519::IsValidPublicKey(key);
        case KeyType::Ed25519:
            return Ed25519::IsValidPublicKey(key);
    }
    return false;
}

}  // namespace Services::Chain
