// The keystore file: one line of compact JSON with four members, written in this order.
//   KeyType        number   0 = Ed25519, 1 = sr25519
//   PublicKey      string   Base64 of the 32-byte public key (44 characters)
//   EncryptedSeed  string   Base64 of AES-256-CBC/PKCS#7 of the seed's 64 upper-case hex
//                           digits (80 bytes, 108 characters); key = SHA-256(password)
//   Salt           string   Base64 of the 16-byte IV (24 characters), fresh for every file
// Reading matches members by name, so their order does not matter, and ignores others.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Services::Keystore {

struct KeystoreRecord {
    int KeyType = 1;
    std::string PublicKey;
    std::string EncryptedSeed;
    std::string Salt;

    friend bool operator==(const KeystoreRecord&, const KeystoreRecord&) = default;
};

// Larger files are refused unread: a keystore is about 230 bytes.
inline constexpr std::size_t kMaxKeystoreFileBytes = 64 * 1024;

[[nodiscard]] std::string SerializeKeystoreRecord(const KeystoreRecord& record);

// nullopt when the text is not a JSON object, is too large, or a member is missing or of
// the wrong JSON type (KeyType an integer, the others strings). Contents are judged later.
[[nodiscard]] std::optional<KeystoreRecord> ParseKeystoreRecord(std::string_view text);

}  // namespace Services::Keystore
