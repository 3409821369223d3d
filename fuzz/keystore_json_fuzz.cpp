// Fuzzes JSON reading of the keystore record: any text either fails cleanly or gives a
// record that survives a write/read round trip unchanged and builds (or refuses) a wallet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/wallet/keystore_record.h"
#include "services/wallet/wallet.h"

using namespace Services;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = Keystore::ParseKeystoreRecord(text);
    const auto wallet = Keystore::WalletLibrary::FromKeystoreText("fuzzed", text);
    if (!record) {
        if (wallet) std::abort();  // a wallet needs a record
        return 0;
    }
    if (record->KeyType != 0 && record->KeyType != 1) std::abort();
    // Strings may hold any valid UTF-8 the parser accepted; writing must not throw.
    const std::string written = Keystore::SerializeKeystoreRecord(*record);
    const auto again = Keystore::ParseKeystoreRecord(written);
    if (!again || !(*again == *record)) std::abort();
    if (wallet && !(*wallet->GetRecord() == *record)) std::abort();
    return 0;
}
