// In-memory storage behind the five hooks, with call counters, for the keystore tests.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

#include "services/chain/bip39.h"
#include "services/wallet/storage_hooks.h"

namespace KeystoreTest {

// Keeps keystore files in two string maps and hands out a set of hooks that read and write them,
// so keystore code can run without a disk. The hooks capture the struct's address, so it must stay
// alive and in place while a hook set made from it is in use. Persistent files are found by their
// whole name, packaged ones by the name without its extension.
struct MemoryStorage {
    std::map<std::string, std::string> persistent;
    std::map<std::string, std::string> packaged;  // keyed by resource name (no extension)
    int writes = 0;
    bool failWrites = false;

    // Cuts at the last dot: "a.b.json" gives "a.b".
    static std::string Stem(const std::string& fileName) {
        const auto dot = fileName.rfind('.');
        return dot == std::string::npos ? fileName : fileName.substr(0, dot);
    }

    Services::Keystore::StorageHooks Hooks() {
        Services::Keystore::StorageHooks h;
        // An absent name makes at() throw std::out_of_range, so it cannot pass for an empty file.
        h.ReadPackagedData = [this](const std::string& f) { return packaged.at(Stem(f)); };
        h.PackagedDataExists = [this](const std::string& f) { return packaged.count(Stem(f)) > 0; };
        h.PersistentFileExists = [this](const std::string& f) { return persistent.count(f) > 0; };
        h.ReadPersistentFile = [this](const std::string& f) { return persistent.at(f); };
        h.WritePersistentFile = [this](const std::string& f, const std::string& text) {
            // Thrown before the counter and the map change, so the earlier text survives.
            if (failWrites) throw std::runtime_error("disk full");
            ++writes;
            persistent[f] = text;
        };
        return h;
    }
};

inline const Services::Chain::WordList& English() {
    static const Services::Chain::WordList list =
        Services::Chain::WordList::FromFile(KV_SOURCE_DIR "/data/bip39-english.txt");
    return list;
}

inline constexpr const char* kPhrase =
    "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
inline constexpr const char* kPhraseAddress = "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV";
inline constexpr const char* kPhraseSeedHex =
    "FAC7959DBFE72F052E5A0C3C8D6530F202B02FD8F9F5CA3580EC8DEB7797479E";
inline constexpr const char* kPassword = "Valid123pw";

}  // namespace KeystoreTest
