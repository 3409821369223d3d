// No false accept and no crash: many wrong passwords, and every byte of a file damaged.
#include <gtest/gtest.h>

#include "services/wallet/wallet.h"
#include "wallet/wallet_fixture.h"

using namespace Services;
using Keystore::WalletLibrary;

TEST(KeystoreRobustness, HundredThousandWrongPasswordsNeverUnlock) {
    KeystoreTest::MemoryStorage storage;
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(KeystoreTest::kPassword, KeystoreTest::kPhrase,
                                                  Chain::KeyType::Sr25519, KeystoreTest::English(),
                                                  "victim", storage.Hooks()));
    auto wallet = WalletLibrary::LoadByName("victim", storage.Hooks());
    ASSERT_TRUE(wallet);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string guess = "Valid" + std::to_string(i) + "pw";
        if (guess == KeystoreTest::kPassword) continue;
        if (wallet->Unlock(guess)) ++accepted;
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(wallet->IsUnlocked());
    EXPECT_TRUE(wallet->Unlock(KeystoreTest::kPassword));
}

TEST(KeystoreRobustness, EveryBitFlipIsRefused) {
    KeystoreTest::MemoryStorage storage;
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(KeystoreTest::kPassword, KeystoreTest::kPhrase,
                                                  Chain::KeyType::Sr25519, KeystoreTest::English(),
                                                  "victim", storage.Hooks()));
    const std::string original = storage.persistent.at("victim.json");
    int loaded = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = original;
            damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
            storage.persistent["victim.json"] = damaged;
            auto wallet = WalletLibrary::LoadByName("victim", storage.Hooks());
            if (!wallet) continue;
            ++loaded;
            // A damaged file may still parse (e.g. a changed IV); it must never unlock.
            EXPECT_FALSE(wallet->Unlock(KeystoreTest::kPassword)) << "byte " << i << " bit " << bit;
            // With the check skipped a changed IV can yield another valid seed: that flag trusts
            // the file by definition, so only "no crash" is asked of it here.
            (void)wallet->Unlock(KeystoreTest::kPassword, /*skipCheck=*/true);
        }
    }
    EXPECT_GT(loaded, 0);  // some damage lands inside the Base64 texts and reaches decryption
}
