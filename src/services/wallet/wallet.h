// The keystore wallet library: create a wallet from a mnemonic, load a stored wallet by
// name, unlock it with its password. Storage is reached only through StorageHooks; the
// library writes no file and logs nothing. Passwords, phrases and seeds never appear in
// results, exceptions or logs, and copies are wiped after use.
//
// Errors: rule refusals and read failures are results (nullopt / false, or a status that
// says which); an invalid mnemonic raises Chain::MnemonicError and a write that cannot be
// made raises StorageError, both before a wallet is returned (an invalid mnemonic also before
// anything is written).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/chain/account.h"
#include "services/chain/bip39.h"
#include "services/chain/keys.h"
#include "services/wallet/keystore_record.h"
#include "services/wallet/rules.h"
#include "services/wallet/storage_hooks.h"

namespace Services::Keystore {

// The write hook is missing or failed; what() says which, never with file contents.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a create may replace a keystore file that already stands under the wallet name.
enum class ReplaceStored {
    SameKeyOnly,  // re-writing the keystore of the same public key only (the default)
    AnyKey,       // also a keystore of another key: that wallet is lost unless backed up
};

// What stands under a wallet name in the persistent folder, compared with a public key.
enum class StoredKeystore {
    None,        // no persistent file of that name
    SameKey,     // a keystore of the same key type and public key
    OtherKey,    // a keystore of another key
    Unreadable,  // a file that cannot be read or holds no valid public key: it may be a wallet
};

// How an unlock ended.
enum class UnlockStatus {
    Unlocked,       // the account now holds the private key (or already did)
    WrongPassword,  // decryption or the public-key check failed: most likely the password
    Damaged,        // the record cannot hold a seed at all (members cut short, not Base64, ...)
};

class Wallet {
public:
    // The account: key type, public key, address; the private key once unlocked.
    const Chain::Account& GetAccount() const { return account_; }
    // The wallet name (the keystore file name without ".json").
    const std::string& GetFileName() const { return fileName_; }
    const std::optional<KeystoreRecord>& GetRecord() const { return record_; }
    bool IsStored() const { return record_.has_value(); }
    bool IsUnlocked() const { return account_.HasPrivateKey(); }

    // Decrypts the seed with the password and, unless skipCheck, requires the rebuilt
    // public key to equal the stored one. Already unlocked (or no record): nothing changes,
    // and the result is IsUnlocked() && IsStored(). Any failure (wrong password, bad padding,
    // malformed data) returns false and leaves the wallet locked. Never throws for bad data.
    [[nodiscard]] bool Unlock(std::string_view password, bool skipCheck = false) {
        return TryUnlock(password, skipCheck) == UnlockStatus::Unlocked;
    }
    // As Unlock, telling a record that cannot hold a seed (Damaged) from a failed decryption
    // or key check (WrongPassword). The format has no MAC, so a changed byte inside the
    // ciphertext reads as a wrong password. A wallet without a record is Damaged.
    [[nodiscard]] UnlockStatus TryUnlock(std::string_view password, bool skipCheck = false);

private:
    friend class WalletLibrary;
    Wallet(Chain::Account account, std::string fileName, std::optional<KeystoreRecord> record)
        : account_(std::move(account)),
          fileName_(std::move(fileName)),
          record_(std::move(record)) {}

    Chain::Account account_;
    std::string fileName_;
    std::optional<KeystoreRecord> record_;
};

// A load by name, with the reason when it failed.
struct LoadResult {
    std::optional<Wallet> wallet;
    std::string problem;  // empty on success; says why otherwise (never file contents)
};

class WalletLibrary {
public:
    // The name rule and the password rule (see rules.h).
    [[nodiscard]] static bool IsValidWalletName(std::string_view name) {
        return Keystore::IsValidWalletName(name);
    }
    [[nodiscard]] static bool IsValidPassword(std::string_view password) {
        return Keystore::IsValidPassword(password);
    }

    // Derives the wallet from the phrase, encrypts its seed under a fresh IV and writes
    // "<walletName>.json" through the write hook. A persistent file of that name is replaced
    // only when it holds the same public key, unless `replace` is AnyKey.
    // nullopt (nothing written) when the name or the password breaks its rule, or when the
    // file under the name is OtherKey or Unreadable (see StoredUnder) and may not be replaced.
    // Throws Chain::MnemonicError for a word outside the list / wrong checksum / word count,
    // StorageError when the write hook is missing or throws.
    [[nodiscard]] static std::optional<Wallet> CreateFromMnemonic(
        std::string_view password, std::string_view mnemonic, Chain::KeyType keyType,
        const Chain::WordList& words, std::string_view walletName, const StorageHooks& hooks,
        ReplaceStored replace = ReplaceStored::SameKeyOnly);
    // As above, through the process-wide hooks (InstallStorageHooks).
    [[nodiscard]] static std::optional<Wallet> CreateFromMnemonic(
        std::string_view password, std::string_view mnemonic, Chain::KeyType keyType,
        const Chain::WordList& words, std::string_view walletName,
        ReplaceStored replace = ReplaceStored::SameKeyOnly);

    // The public key the phrase gives, without writing anything; nullopt when the phrase is
    // not a valid mnemonic of the list.
    [[nodiscard]] static std::optional<Chain::PublicKey> PublicKeyFromMnemonic(
        std::string_view mnemonic, Chain::KeyType keyType, const Chain::WordList& words);

    // What the persistent file "<walletName>.json" holds compared with `key`. Packaged data
    // is not looked at: a create never replaces it. A missing exists hook reads as None.
    [[nodiscard]] static StoredKeystore StoredUnder(std::string_view walletName,
                                                    Chain::KeyType keyType,
                                                    const Chain::PublicKey& key,
                                                    const StorageHooks& hooks);
    [[nodiscard]] static StoredKeystore StoredUnder(std::string_view walletName,
                                                    Chain::KeyType keyType,
                                                    const Chain::PublicKey& key);

    // Reads "<walletName>.json" (persistent file first, else packaged data) and builds a
    // locked wallet. nullopt for a name that breaks the rule, a file found nowhere, a hook
    // that is missing or throws, text that is not a keystore record, or a public key that
    // is not 32 bytes of a valid point of its key type. Never throws for bad data.
    [[nodiscard]] static std::optional<Wallet> LoadByName(std::string_view walletName,
                                                          const StorageHooks& hooks);
    [[nodiscard]] static std::optional<Wallet> LoadByName(std::string_view walletName);
    // LoadByName with the reason of a failure (the hook's own error text for a read).
    [[nodiscard]] static LoadResult Load(std::string_view walletName, const StorageHooks& hooks);
    [[nodiscard]] static LoadResult Load(std::string_view walletName);

    // A locked wallet from keystore text already read (what LoadByName does after reading).
    [[nodiscard]] static std::optional<Wallet> FromKeystoreText(std::string_view walletName,
                                                                std::string_view text);

private:
    [[nodiscard]] static LoadResult ParseStored(std::string_view walletName, std::string_view text);
};

}  // namespace Services::Keystore
