#include "services/wallet/wallet.h"

#include "services/chain/substrate_seed.h"
#include "services/wallet/keystore_cipher.h"

namespace Services::Keystore {

namespace {

constexpr std::size_t kSeedHexDigits = 2 * Chain::kMiniSecretBytes;  // 64
constexpr std::size_t kEncryptedSeedBytes = 80;                      // 64 + a full padding block

// The seed's hex text, written straight into wiped storage (no temporary string).
Chain::SecureBuffer UpperHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Chain::SecureBuffer out(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(kDigits[bytes[i] >> 4]);
        out[2 * i + 1] = static_cast<std::uint8_t>(kDigits[bytes[i] & 0x0f]);
    }
    return out;
}

// Exactly 64 upper-case hex digits, as the library writes them.
bool ParseSeedHex(std::span<const std::uint8_t> text, Chain::MiniSecret& seed) {
    if (text.size() != kSeedHexDigits) return false;
    for (std::uint8_t c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return Chain::HexToBytes(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), seed.span());
}

std::optional<Chain::PublicKey> DecodePublicKey(const KeystoreRecord& record) {
    const auto bytes = Base64Decode(record.PublicKey);
    if (!bytes) return std::nullopt;
    auto key = Chain::PublicKey::FromSpan(*bytes);
    if (!key || !Chain::IsValidPublicKey(static_cast<Chain::KeyType>(record.KeyType), *key))
        return std::nullopt;
    return key;
}

// Runs a read hook; any failure (missing hook, exception) reads as "not there".
template <class Fn, class... Args>
auto CallHook(const Fn& hook, const Args&... args) -> std::optional<decltype(hook(args...))> {
    if (!hook) return std::nullopt;
    try {
        return hook(args...);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

bool Wallet::Unlock(std::string_view password, bool skipCheck) {
    if (IsUnlocked() || !record_) return IsUnlocked() && IsStored();
    try {
        const auto keyType = static_cast<Chain::KeyType>(record_->KeyType);
        const auto cipher = Base64Decode(record_->EncryptedSeed);
        const auto ivBytes = Base64Decode(record_->Salt);
        if (!cipher || cipher->size() != kEncryptedSeedBytes || !ivBytes) return false;
        const auto iv = Iv::FromSpan(*ivBytes);
        if (!iv) return false;

        const AesKey key = PasswordKey(password);
        const auto plain = AesCbcDecrypt(key, *iv, *cipher);
        if (!plain) return false;
        Chain::MiniSecret seed;
        if (!ParseSeedHex(plain->span(), seed)) return false;

        const Chain::KeyPair pair = Chain::KeyPairFromSeed(keyType, seed);
        if (!skipCheck && !(pair.publicKey == account_.GetPublicKey())) return false;
        account_ = Chain::Account(keyType, pair.secretKey.span(), pair.publicKey);
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<Wallet> WalletLibrary::CreateFromMnemonic(
    std::string_view password, std::string_view mnemonic, Chain::KeyType keyType,
    const Chain::WordList& words, std::string_view walletName, const StorageHooks& hooks) {
    if (!IsValidWalletName(walletName)) return std::nullopt;
    if (!IsValidPassword(password)) return std::nullopt;

    const Chain::MiniSecret seed =
        Chain::MiniSecretFromMnemonic(mnemonic, words);  // throws MnemonicError
    const Chain::KeyPair pair = Chain::KeyPairFromSeed(keyType, seed);

    const Iv iv = RandomIv();
    const AesKey key = PasswordKey(password);
    const Chain::SecureBuffer seedHex = UpperHex(seed.span());
    const auto cipher = AesCbcEncrypt(key, iv, seedHex.span());

    KeystoreRecord record;
    record.KeyType = static_cast<int>(keyType);
    record.PublicKey = Base64Encode(pair.publicKey.span());
    record.EncryptedSeed = Base64Encode(cipher);
    record.Salt = Base64Encode(iv.span());

    const std::string fileName = std::string(walletName) + ".json";
    if (!hooks.WritePersistentFile) throw StorageError("no write hook is installed");
    try {
        hooks.WritePersistentFile(fileName, SerializeKeystoreRecord(record));
    } catch (const std::exception& e) {
        throw StorageError(std::string("cannot write keystore file ") + fileName + ": " + e.what());
    } catch (...) {
        throw StorageError("cannot write keystore file " + fileName);
    }
    return Wallet(Chain::Account(keyType, pair.secretKey.span(), pair.publicKey),
                  std::string(walletName), std::move(record));
}

std::optional<Wallet> WalletLibrary::CreateFromMnemonic(std::string_view password,
                                                        std::string_view mnemonic,
                                                        Chain::KeyType keyType,
                                                        const Chain::WordList& words,
                                                        std::string_view walletName) {
    return CreateFromMnemonic(password, mnemonic, keyType, words, walletName,
                              CurrentStorageHooks());
}

std::optional<Wallet> WalletLibrary::FromKeystoreText(std::string_view walletName,
                                                      std::string_view text) {
    if (!IsValidWalletName(walletName)) return std::nullopt;
    try {
        auto record = ParseKeystoreRecord(text);
        if (!record) return std::nullopt;
        const auto publicKey = DecodePublicKey(*record);
        if (!publicKey) return std::nullopt;
        return Wallet(Chain::Account(static_cast<Chain::KeyType>(record->KeyType), *publicKey),
                      std::string(walletName), std::move(record));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Wallet> WalletLibrary::LoadByName(std::string_view walletName,
                                                const StorageHooks& hooks) {
    if (!IsValidWalletName(walletName)) return std::nullopt;
    const std::string fileName = std::string(walletName) + ".json";
    // The persistent file always wins: when its existence cannot be told (hook missing or
    // failing), packaged data is not a stand-in for it and the load fails.
    std::optional<std::string> text;
    const std::optional<bool> persistent = CallHook(hooks.PersistentFileExists, fileName);
    if (!persistent) return std::nullopt;
    if (*persistent) {
        text = CallHook(hooks.ReadPersistentFile, fileName);
    } else if (CallHook(hooks.PackagedDataExists, fileName).value_or(false)) {
        text = CallHook(hooks.ReadPackagedData, fileName);
    }
    if (!text) return std::nullopt;
    return FromKeystoreText(walletName, *text);
}

std::optional<Wallet> WalletLibrary::LoadByName(std::string_view walletName) {
    return LoadByName(walletName, CurrentStorageHooks());
}

}  // namespace Services::Keystore
