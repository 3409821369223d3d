/*
 * Derives a mini secret by running PBKDF2 over entropy bytes; the phrase form first recovers the
 * entropy, then takes the same path.
 */
#include "services/chain/substrate_seed.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Services::Chain {

MiniSecret MiniSecretFromEntropy(std::span<const std::uint8_t> entropy,
                                 std::string_view passphrase) {
    SecureString salt(std::string("mnemonic").append(passphrase));
    SecureBuffer out(64);
    // PKCS5_PBKDF2_HMAC wants a non-null password pointer even for an empty password.
    static const char kEmpty = 0;
    // The entropy is passed as raw bytes with an explicit length, so zero bytes inside it count
    // and do not end the password.
    const char* pass = entropy.empty() ? &kEmpty : reinterpret_cast<const char*>(entropy.data());
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(entropy.size()),
                          reinterpret_cast<const unsigned char*>(salt.str().data()),
                          static_cast<int>(salt.str().size()), kSubstrateSeedRounds, EVP_sha512(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2-HMAC-SHA512 failed");
    }
    MiniSecret secret;
    // Only the front of the 64-byte output is kept.
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = out[i];
    return secret;
}

MiniSecret MiniSecretFromMnemonic(std::string_view phrase, const WordList& words,
                                  std::string_view passphrase) {
    // An invalid phrase throws here, before any key derivation runs.
    const SecureBuffer entropy = Bip39::MnemonicToEntropyOrThrow(phrase, words);
    return MiniSecretFromEntropy(entropy.span(), passphrase);
}

}  // namespace Services::Chain
