/*
 * Encrypts and decrypts the wallet seed and converts keystore bytes to and from Base64. A password
 * is hashed into an AES key, which together with an IV drives both cipher directions. OpenSSL does
 * that work, and libsodium supplies Base64 and random bytes once EnsureCryptoReady has run.
 * Undecodable input yields nullopt, whereas a failure to hash, encrypt or get a cipher context
 * throws.
 */
#include "services/wallet/keystore_cipher.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <memory>
#include <stdexcept>

#include "services/chain/crypto_init.h"

namespace Services::Keystore {

namespace {

struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

CipherCtx NewCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::runtime_error("EVP_CIPHER_CTX_new failed");
    return ctx;
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    Chain::EnsureCryptoReady();
    // The length includes a terminating NUL: 16 bytes give 24 characters, so len is 25.
    const std::size_t len = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(len, '\0');
    sodium_bin2base64(out.data(), len, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(len - 1);  // drop the terminating NUL
    return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    Chain::EnsureCryptoReady();
    // Rounded up so that short text still gets a buffer: 24 characters reserve 21 bytes, of which
    // an IV uses 16.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium can report success after stopping early, so the end must
    // also match the end of the text.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

AesKey PasswordKey(std::string_view password) {
    AesKey key;
    if (EVP_Digest(password.data(), password.size(), key.data(), nullptr, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return key;
}

Iv RandomIv() {
    Chain::EnsureCryptoReady();
    Iv iv;
    randombytes_buf(iv.data(), iv.size());
    return iv;
}

std::vector<std::uint8_t> AesCbcEncrypt(const AesKey& key, const Iv& iv,
                                        std::span<const std::uint8_t> plain) {
    CipherCtx ctx = NewCtx();
    // Padding adds 1 to 16 bytes, so one spare block is enough: 64 bytes become 80.
    std::vector<std::uint8_t> out(plain.size() + kIvBytes);
    int len1 = 0, len2 = 0;
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out.data(), &len1, plain.data(),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) {
        throw std::runtime_error("AES-256-CBC encryption failed");
    }
    out.resize(static_cast<std::size_t>(len1 + len2));
    return out;
}

std::optional<Chain::SecureBuffer> AesCbcDecrypt(const AesKey& key, const Iv& iv,
                                                 std::span<const std::uint8_t> cipher) {
    // The 1 MiB cap also keeps the size within int for the cast below.
    if (cipher.empty() || cipher.size() % kIvBytes != 0 || cipher.size() > (1u << 20))
        return std::nullopt;
    CipherCtx ctx = NewCtx();
    Chain::SecureBuffer out(cipher.size() + kIvBytes);
    int len1 = 0, len2 = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len1, cipher.data(),
                          static_cast<int>(cipher.size())) != 1) {
        return std::nullopt;
    }
    // A wrong key usually fails here, but random bytes can pass as padding, so callers must still
    // check the plaintext.
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len1, &len2) != 1)
        return std::nullopt;  // bad padding
    out.resize(static_cast<std::size_t>(len1 + len2));
    return out;
}

}  // namespace Services::Keystore
