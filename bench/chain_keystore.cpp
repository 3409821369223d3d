// Cost of the keystore steps: unlock (SHA-256 key, AES-256-CBC, sr25519 rebuild), a refused
// wrong password, create (PBKDF2 + expansion + encryption) and load.
#include <benchmark/benchmark.h>

#include <string>

#include "services/wallet/wallet.h"

using namespace Services;

namespace {

const char* kPhrase = "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
const char* kPassword = "Valid123pw";

// The list is read from disk on the first call only; later calls return the same object.
const Chain::WordList& Words() {
    static const Chain::WordList words =
        Chain::WordList::FromFile(KV_SOURCE_DIR "/data/bip39-english.txt");
    return words;
}

struct Store {
    std::string file;
    Keystore::StorageHooks Hooks() {
        Keystore::StorageHooks h;
        h.PersistentFileExists = [this](const std::string&) { return !file.empty(); };
        h.ReadPersistentFile = [this](const std::string&) { return file; };
        h.WritePersistentFile = [this](const std::string&, const std::string& t) { file = t; };
        return h;
    }
};

Store& Stored() {
    // The hooks used here point at the local s and serve only this creation; callers take fresh
    // hooks from the static store.
    static Store store = [] {
        Store s;
        (void)Keystore::WalletLibrary::CreateFromMnemonic(
            kPassword, kPhrase, Chain::KeyType::Sr25519, Words(), "bench_1", s.Hooks());
        return s;
    }();
    return store;
}

void BM_UnlockRightPassword(benchmark::State& state) {
    auto hooks = Stored().Hooks();
    const auto locked = Keystore::WalletLibrary::LoadByName("bench_1", hooks);
    if (!locked) return state.SkipWithError("the stored wallet did not load");
    for (auto _ : state) {
        // Each pass unlocks its own copy, since a wallet opened by an earlier pass would no longer
        // start locked. The copy is part of the measured time.
        auto wallet = *locked;
        benchmark::DoNotOptimize(wallet.Unlock(kPassword));
    }
}
BENCHMARK(BM_UnlockRightPassword);

void BM_UnlockWrongPassword(benchmark::State& state) {
    auto hooks = Stored().Hooks();
    auto loaded = Keystore::WalletLibrary::LoadByName("bench_1", hooks);
    if (!loaded) return state.SkipWithError("the stored wallet did not load");
    auto wallet = *loaded;
    // One wallet serves all passes, so unlike the right-password run no copy is timed.
    for (auto _ : state) benchmark::DoNotOptimize(wallet.Unlock("Wrong123pw"));
}
BENCHMARK(BM_UnlockWrongPassword);

void BM_LoadByName(benchmark::State& state) {
    auto hooks = Stored().Hooks();
    for (auto _ : state)
        benchmark::DoNotOptimize(Keystore::WalletLibrary::LoadByName("bench_1", hooks));
}
BENCHMARK(BM_LoadByName);

void BM_CreateFromMnemonic(benchmark::State& state) {
    // A separate store keeps these writes from replacing the text that the other benchmarks load.
    Store scratch;
    auto hooks = scratch.Hooks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Keystore::WalletLibrary::CreateFromMnemonic(
            kPassword, kPhrase, Chain::KeyType::Sr25519, Words(), "bench_2", hooks));
    }
}
BENCHMARK(BM_CreateFromMnemonic);

}  // namespace

BENCHMARK_MAIN();
