// Fuzzes reading a keystore file and unlocking it. Input: one byte n, then n bytes of
// password (clipped), then the file text. A file the fuzzer did not build from a known seed
// must never unlock unless its public key really is that of the decrypted seed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "services/wallet/keystore_cipher.h"
#include "services/wallet/wallet.h"

using namespace Services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t passLen = data[0] < size - 1 ? data[0] : size - 1;
    const std::string password(reinterpret_cast<const char*>(data + 1), passLen);
    const std::string text(reinterpret_cast<const char*>(data + 1 + passLen), size - 1 - passLen);

    Keystore::StorageHooks hooks;
    hooks.PersistentFileExists = [](const std::string& f) { return f == "fuzzed.json"; };
    hooks.ReadPersistentFile = [&](const std::string&) { return text; };
    auto wallet = Keystore::WalletLibrary::LoadByName("fuzzed", hooks);
    if (!wallet) return 0;
    if (wallet->IsUnlocked() || !wallet->IsStored()) std::abort();

    const Chain::PublicKey stored = wallet->GetAccount().GetPublicKey();
    for (const std::string& pw : {password, std::string("Valid123pw")}) {
        if (wallet->Unlock(pw)) {
            // The check passed: the rebuilt key must equal the stored one, with a private key.
            if (!(wallet->GetAccount().GetPublicKey() == stored) ||
                !wallet->GetAccount().HasPrivateKey())
                std::abort();
            const auto seed = Keystore::Base64Decode(wallet->GetRecord()->EncryptedSeed);
            if (!seed || seed->size() != 80) std::abort();
            break;
        }
        if (wallet->IsUnlocked()) std::abort();  // false must leave it locked
    }
    return 0;
}
