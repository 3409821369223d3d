/*
 * Constructs accounts, deriving the address from the public key so that the two cannot disagree.
 */
#include "services/chain/account.h"

#include <stdexcept>

#include "services/chain/ss58.h"

namespace Services::Chain {

Account::Account(KeyType type, const PublicKey& publicKey)
    : type_(type), publicKey_(publicKey), address_(Ss58::Encode(publicKey)) {}

Account::Account(KeyType type, std::span<const std::uint8_t> privateKey, const PublicKey& publicKey)
    : Account(type, publicKey) {
    // The delegated constructor has already set type, public key and address; a key of the wrong
    // length throws, so no half-filled account reaches the caller.
    auto key = SecretKey::FromSpan(privateKey);
    if (!key) throw std::invalid_argument("private key must be 64 bytes");
    privateKey_ = std::move(key);
}

Account Account::FromSeed(KeyType type, const MiniSecret& seed) {
    const KeyPair pair = KeyPairFromSeed(type, seed);
    return Account(type, pair.secretKey.span(), pair.publicKey);
}

}  // namespace Services::Chain
