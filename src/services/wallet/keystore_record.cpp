/*
 * Converts keystore records to and from JSON text. Writing emits four members; reading checks
 * size, JSON shape and member types before it fills a record, and answers nullopt at the first
 * mismatch.
 */
#include "services/wallet/keystore_record.h"

#include <nlohmann/json.hpp>

namespace Services::Keystore {

std::string SerializeKeystoreRecord(const KeystoreRecord& record) {
    // ordered_json keeps the insertion order; dump() without indent is compact.
    nlohmann::ordered_json j;
    j["KeyType"] = record.KeyType;
    j["PublicKey"] = record.PublicKey;
    j["EncryptedSeed"] = record.EncryptedSeed;
    j["Salt"] = record.Salt;
    return j.dump();
}

std::optional<KeystoreRecord> ParseKeystoreRecord(std::string_view text) {
    if (text.size() > kMaxKeystoreFileBytes) return std::nullopt;
    // A leading UTF-8 byte-order mark is tolerated on reading.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // The final false turns off parse exceptions; malformed text comes back as a discarded value
    // instead.
    const nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;

    const auto keyType = j.find("KeyType");
    const auto publicKey = j.find("PublicKey");
    const auto seed = j.find("EncryptedSeed");
    const auto salt = j.find("Salt");
    // A failed find gives end(), so this test must come before the iterators are dereferenced.
    if (keyType == j.end() || publicKey == j.end() || seed == j.end() || salt == j.end())
        return std::nullopt;
    if (!keyType->is_number_integer() || !publicKey->is_string() || !seed->is_string() ||
        !salt->is_string()) {
        return std::nullopt;
    }
    // Read at 64 bits and range-checked before narrowing: cast straight to int, 4294967297 would
    // typically become 1 and pass.
    const auto type = keyType->get<std::int64_t>();
    if (type < 0 || type > 1) return std::nullopt;

    KeystoreRecord record;
    record.KeyType = static_cast<int>(type);
    record.PublicKey = publicKey->get<std::string>();
    record.EncryptedSeed = seed->get<std::string>();
    record.Salt = salt->get<std::string>();
    return record;
}

}  // namespace Services::Keystore
