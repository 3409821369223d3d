/*
 * Creates, loads and unlocks password-protected wallets. Creation goes from mnemonic to seed to
 * key pair, encrypts the seed as hex text and passes a JSON record to the write hook. Loading goes
 * only as far as the public key: it yields a locked wallet that keeps its record, and a later
 * unlock decrypts that record and rebuilds the key pair. A wallet holds its own account and
 * record, while the library functions are static and take storage hooks or a copy of the
 * process-wide ones.
 */
#include "services/wallet/wallet.h"

#include "services/chain/substrate_seed.h"
#include "services/wallet/keystore_cipher.h"

namespace Services::Keystore {

namespace {

constexpr std::size_t kSeedHexDigits = 2 * Chain::kMiniSecretBytes;  // 64
constexpr std::size_t kEncryptedSeedBytes = 80;                      // 64 + a full padding block

// Exactly 64 upper-case hex digits, as the library writes them.
bool ParseSeedHex(std::span<const std::uint8_t> text, Chain::MiniSecret& seed) {
    if (text.size() != kSeedHexDigits) return false;
    for (std::uint8_t c : text) {
        // Lower-case digits are refused as well: the text is decrypted output, and anything but
        // the written form points to a wrong key.
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return Chain::HexToBytes(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), seed.span());
}

std::optional<Chain::PublicKey> DecodePublicKey(const KeystoreRecord& record) {
    const auto bytes = Base64Decode(record.PublicKey);
    if (!bytes) return std::nullopt;
    auto key = Chain::PublicKey::FromSpan(*bytes);
    // The cast relies on ParseKeystoreRecord having limited KeyType to 0 or 1.
    if (!key || !Chain::IsValidPublicKey(static_cast<Chain::KeyType>(record.KeyType), *key))
        return std::nullopt;
    return key;
}

// Runs a read hook; any failure (missing hook, exception) reads as "not there", and `why`
// then holds ": " and the reason.
template <class Fn, class... Args>
auto TryHook(const Fn& hook, std::string& why, const Args&... args)
    -> std::optional<decltype(hook(args...))> {
    if (!hook) {
        why = ": no storage hook is installed";
        return std::nullopt;
    }
    try {
        return hook(args...);
    } catch (const std::exception& e) {
        why = std::string(": ") + e.what();
    } catch (...) {
        why = ": the storage hook failed";
    }
    return std::nullopt;
}
template <class Fn, class... Args>
auto CallHook(const Fn& hook, const Args&... args) -> std::optional<decltype(hook(args...))> {
    // For callers that need only success or failure, not the reason.
    std::string ignored;
    return TryHook(hook, ignored, args...);
}

}  // namespace

UnlockStatus Wallet::TryUnlock(std::string_view password, bool skipCheck) {
    // Nothing to decrypt in these cases: already unlocked with a record gives Unlocked, while no
    // record gives Damaged even if the account has its private key.
    if (IsUnlocked() || !record_)
        return IsUnlocked() && IsStored() ? UnlockStatus::Unlocked : UnlockStatus::Damaged;
    try {
        // The record's shape first: members cut short or not Base64 cannot hold a seed,
        // whatever the password.
        const auto keyType = static_cast<Chain::KeyType>(record_->KeyType);
        const auto cipher = Base64Decode(record_->EncryptedSeed);
        const auto ivBytes = Base64Decode(record_->Salt);
        if (!cipher || cipher->size() != kEncryptedSeedBytes || !ivBytes)
            return UnlockStatus::Damaged;
        const auto iv = Iv::FromSpan(*ivBytes);
        if (!iv) return UnlockStatus::Damaged;

        const AesKey key = PasswordKey(password);
        const auto plain = AesCbcDecrypt(key, *iv, *cipher);
        if (!plain) return UnlockStatus::WrongPassword;
        Chain::MiniSecret seed;
        // Roughly one wrong key in 256 still yields valid padding; its noise then fails this
        // 64-digit test.
        if (!ParseSeedHex(plain->span(), seed)) return UnlockStatus::WrongPassword;

        const Chain::KeyPair pair = Chain::KeyPairFromSeed(keyType, seed);
        // Without this comparison a seed of another key would be accepted. skipCheck lets that
        // happen, and the account then takes the rebuilt public key.
        if (!skipCheck && !(pair.publicKey == account_.GetPublicKey()))
            return UnlockStatus::WrongPassword;
        // Assigned last, after the checks above, so a failed attempt leaves the account locked.
        account_ = Chain::Account(keyType, pair.secretKey.span(), pair.publicKey);
        return UnlockStatus::Unlocked;
    } catch (...) {
        // Exceptions from the steps above end as a status, so the caller sees no throw.
        return UnlockStatus::Damaged;
    }
}

std::optional<Wallet> WalletLibrary::CreateFromMnemonic(
    std::string_view password, std::string_view mnemonic, Chain::KeyType keyType,
    const Chain::WordList& words, std::string_view walletName, const StorageHooks& hooks,
    ReplaceStored replace) {
    // Both rules are tested before the phrase, so a bad name gives nullopt even when the mnemonic
    // is invalid too.
    if (!IsValidWalletName(walletName)) return std::nullopt;
    if (!IsValidPassword(password)) return std::nullopt;

    const Chain::MiniSecret seed =
        Chain::MiniSecretFromMnemonic(mnemonic, words);  // throws MnemonicError
    const Chain::KeyPair pair = Chain::KeyPairFromSeed(keyType, seed);
    // Decided before anything is written. With AnyKey the existing file is not even looked at.
    if (replace == ReplaceStored::SameKeyOnly) {
        const StoredKeystore stored = StoredUnder(walletName, keyType, pair.publicKey, hooks);
        if (stored == StoredKeystore::OtherKey || stored == StoredKeystore::Unreadable)
            return std::nullopt;
    }

    // A new random IV per call makes the same seed and password encrypt differently when a
    // keystore is rewritten.
    const Iv iv = RandomIv();
    const AesKey key = PasswordKey(password);
    // The keystore format holds the seed as upper-case hex; the text is wiped once encrypted.
    std::string seedHex = Chain::BytesToHex(seed.span(), Chain::HexCase::Upper);
    // Declared right after the string so that it is destroyed first and wipes the text on a throw
    // too, while the buffer still exists.
    const Chain::WipeOnExit wipeSeedHex(seedHex);
    const auto cipher = AesCbcEncrypt(
        key, iv, std::span(reinterpret_cast<const std::uint8_t*>(seedHex.data()), seedHex.size()));

    KeystoreRecord record;
    record.KeyType = static_cast<int>(keyType);
    record.PublicKey = Base64Encode(pair.publicKey.span());
    record.EncryptedSeed = Base64Encode(cipher);
    record.Salt = Base64Encode(iv.span());

    const std::string fileName = std::string(walletName) + ".json";
    // Calling an empty std::function would throw bad_function_call; this raises the documented
    // StorageError instead.
    if (!hooks.WritePersistentFile) throw StorageError("no write hook is installed");
    try {
        hooks.WritePersistentFile(fileName, SerializeKeystoreRecord(record));
    } catch (const std::exception& e) {
        throw StorageError(std::string("cannot write keystore file ") + fileName + ": " + e.what());
    } catch (...) {
        throw StorageError("cannot write keystore file " + fileName);
    }
    // Returned unlocked: the account already has the secret key, and the record stays for
    // IsStored.
    return Wallet(Chain::Account(keyType, pair.secretKey.span(), pair.publicKey),
                  std::string(walletName), std::move(record));
}

std::optional<Wallet> WalletLibrary::CreateFromMnemonic(
    std::string_view password, std::string_view mnemonic, Chain::KeyType keyType,
    const Chain::WordList& words, std::string_view walletName, ReplaceStored replace) {
    return CreateFromMnemonic(password, mnemonic, keyType, words, walletName, CurrentStorageHooks(),
                              replace);
}

std::optional<Chain::PublicKey> WalletLibrary::PublicKeyFromMnemonic(std::string_view mnemonic,
                                                                     Chain::KeyType keyType,
                                                                     const Chain::WordList& words) {
    // Only a mnemonic error becomes nullopt; other exceptions pass through.
    try {
        const Chain::MiniSecret seed = Chain::MiniSecretFromMnemonic(mnemonic, words);
        return Chain::KeyPairFromSeed(keyType, seed).publicKey;
    } catch (const Chain::MnemonicError&) {
        return std::nullopt;
    }
}

StoredKeystore WalletLibrary::StoredUnder(std::string_view walletName, Chain::KeyType keyType,
                                          const Chain::PublicKey& key, const StorageHooks& hooks) {
    // No exists hook means None, but one that throws means Unreadable, which stops a SameKeyOnly
    // create from replacing a file it could not judge.
    if (!hooks.PersistentFileExists) return StoredKeystore::None;
    const std::string fileName = std::string(walletName) + ".json";
    const std::optional<bool> exists = CallHook(hooks.PersistentFileExists, fileName);
    if (!exists) return StoredKeystore::Unreadable;
    if (!*exists) return StoredKeystore::None;
    const std::optional<std::string> text = CallHook(hooks.ReadPersistentFile, fileName);
    if (!text) return StoredKeystore::Unreadable;
    const LoadResult stored = ParseStored(walletName, *text);
    if (!stored.wallet) return StoredKeystore::Unreadable;
    const Chain::Account& account = stored.wallet->GetAccount();
    // The key type must match as well: equal key bytes under the other type count as OtherKey.
    return account.GetKeyType() == keyType && account.GetPublicKey() == key
               ? StoredKeystore::SameKey
               : StoredKeystore::OtherKey;
}

StoredKeystore WalletLibrary::StoredUnder(std::string_view walletName, Chain::KeyType keyType,
                                          const Chain::PublicKey& key) {
    return StoredUnder(walletName, keyType, key, CurrentStorageHooks());
}

std::optional<Wallet> WalletLibrary::FromKeystoreText(std::string_view walletName,
                                                      std::string_view text) {
    if (!IsValidWalletName(walletName)) return std::nullopt;
    // The reason for a failure is dropped here; Load keeps it.
    return ParseStored(walletName, text).wallet;
}

// Does not check the name itself; FromKeystoreText and Load do so before calling. Exceptions
// become a problem text, so loading bad data does not throw.
LoadResult WalletLibrary::ParseStored(std::string_view walletName, std::string_view text) {
    LoadResult result;
    try {
        auto record = ParseKeystoreRecord(text);
        if (!record) {
            result.problem = "not a keystore record";
            return result;
        }
        const auto publicKey = DecodePublicKey(*record);
        if (!publicKey) {
            result.problem = "its public key is not a valid key";
            return result;
        }
        // No secret key is passed, so the wallet starts locked. Argument order is unspecified, but
        // moving the optional leaves it engaged with its int unchanged, so record->KeyType stays
        // readable either way.
        result.wallet =
            Wallet(Chain::Account(static_cast<Chain::KeyType>(record->KeyType), *publicKey),
                   std::string(walletName), std::move(record));
    } catch (...) {
        result.problem = "not a keystore record";
    }
    return result;
}

LoadResult WalletLibrary::Load(std::string_view walletName, const StorageHooks& hooks) {
    LoadResult failed;
    if (!IsValidWalletName(walletName)) {
        failed.problem = "the name breaks the wallet-name rule";
        return failed;
    }
    const std::string fileName = std::string(walletName) + ".json";
    // The persistent file always wins: when its existence cannot be told (hook missing or
    // failing), packaged data is not a stand-in for it and the load fails.
    std::string why;
    const std::optional<bool> persistent = TryHook(hooks.PersistentFileExists, why, fileName);
    if (!persistent) {
        failed.problem = "cannot tell whether the file exists" + why;
        return failed;
    }
    std::optional<std::string> text;
    if (*persistent) {
        text = TryHook(hooks.ReadPersistentFile, why, fileName);
    } else {
        // A missing or failing hook counts as no packaged file, since value_or turns its nullopt
        // into false.
        if (!CallHook(hooks.PackagedDataExists, fileName).value_or(false)) {
            failed.problem = "no keystore file of that name";
            return failed;
        }
        text = TryHook(hooks.ReadPackagedData, why, fileName);
    }
    if (!text) {
        failed.problem = "cannot be read" + why;
        return failed;
    }
    return ParseStored(walletName, *text);
}

LoadResult WalletLibrary::Load(std::string_view walletName) {
    return Load(walletName, CurrentStorageHooks());
}

std::optional<Wallet> WalletLibrary::LoadByName(std::string_view walletName,
                                                const StorageHooks& hooks) {
    return Load(walletName, hooks).wallet;
}

std::optional<Wallet> WalletLibrary::LoadByName(std::string_view walletName) {
    return LoadByName(walletName, CurrentStorageHooks());
}

}  // namespace Services::Keystore
