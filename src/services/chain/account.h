// A chain account: key type, 32-byte public key, its SS58 address (prefix 42) and, when
// known, the 64-byte private key. The private key is wiped when the account is destroyed.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "services/chain/bytes.h"
#include "services/chain/keys.h"

namespace Services::Chain {

class Account {
public:
    // A watch-only account: public key and address, no private key.
    Account(KeyType type, const PublicKey& publicKey);
    // A full account. The private key must be 64 bytes (std::invalid_argument otherwise).
    // The pair is not checked against each other here; FromSeed gives a consistent pair.
    Account(KeyType type, std::span<const std::uint8_t> privateKey, const PublicKey& publicKey);

    // Builds the account of the given type from key material, as the chain client offers it.
    [[nodiscard]] static Account Build(KeyType type, std::span<const std::uint8_t> privateKey,
                                       const PublicKey& publicKey) {
        return Account(type, privateKey, publicKey);
    }
    // The full account whose keys derive from a 32-byte seed (mini secret).
    [[nodiscard]] static Account FromSeed(KeyType type, const MiniSecret& seed);

    KeyType GetKeyType() const { return type_; }
    const PublicKey& GetPublicKey() const { return publicKey_; }
    // SS58 text with prefix 42.
    const std::string& GetAddress() const { return address_; }
    bool HasPrivateKey() const { return privateKey_.has_value(); }
    // The private key; nullopt-like empty pointer when the account is watch-only.
    const SecretKey* GetPrivateKey() const { return privateKey_ ? &*privateKey_ : nullptr; }

private:
    KeyType type_;
    PublicKey publicKey_;
    std::string address_;
    std::optional<SecretKey> privateKey_;
};

}  // namespace Services::Chain
