// Secrets that the library copies to the heap are wiped before the memory is released:
// no released block may still hold the seed's hex text, the raw seed, the phrase or the
// phrase's word indices.
#include <gtest/gtest.h>

#include <cstring>

#include "services/chain/bip39.h"
#include "services/chain/bytes.h"
#include "services/wallet/wallet.h"
#include "wallet/freed_memory_watch.h"
#include "wallet/wallet_fixture.h"

using namespace Services;
using Keystore::WalletLibrary;
using KeystoreTest::FreedMemoryWatch;

namespace {

std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

// The word indices of a phrase as the int array the decoder builds.
std::string IndexBytes(const std::string& phrase) {
    std::string out;
    std::size_t pos = 0;
    while (pos < phrase.size()) {
        std::size_t end = phrase.find(' ', pos);
        if (end == std::string::npos) end = phrase.size();
        const int index = KeystoreTest::English().IndexOf(phrase.substr(pos, end - pos));
        out.append(reinterpret_cast<const char*>(&index), sizeof index);
        pos = end + 1;
    }
    return out;
}

// Keeps the optimiser from eliding the allocation of a copy that is never read.
void Escape(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

std::string Describe(const std::vector<std::size_t>& hits, const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i : hits) out.append(names[i]).append("; ");
    return out;
}

}  // namespace

// The watch itself: an unwiped heap copy is seen, a wiped one is not. Without this, a
// build whose allocator bypassed the watch would pass the tests below for nothing.
TEST(SecretWipe, WatchSeesAnUnwipedCopyAndNotAWipedOne) {
    const std::string secret = "0123456789ABCDEF0123456789ABCDEF";
    const std::vector<std::string> patterns = {secret};  // built before arming
    {
        FreedMemoryWatch watch(patterns);
        {
            const std::string copy(secret.data(), secret.size());
            Escape(copy.data());
        }
        EXPECT_EQ(watch.Hits().size(), 1u);
    }
    {
        FreedMemoryWatch watch(patterns);
        {
            std::string copy(secret.data(), secret.size());
            Escape(copy.data());
            Chain::SecureWipe(copy.data(), copy.size());
        }
        EXPECT_TRUE(watch.Hits().empty());
    }
}

TEST(SecretWipe, CreateAndUnlockReleaseNoSeedOrPhraseCopies) {
    KeystoreTest::MemoryStorage storage;
    const std::string phrase = KeystoreTest::kPhrase;
    const std::string password = "Secret_Password_123";  // longer than a short-string buffer
    const std::vector<const char*> names = {"seed hex", "raw seed", "phrase prefix", "word indices",
                                            "password"};
    std::vector<std::string> patterns = {
        KeystoreTest::kPhraseSeedHex,
        Bytes(*Chain::HexToBytes(KeystoreTest::kPhraseSeedHex)),
        phrase.substr(0, 24),
        IndexBytes(phrase).substr(0, 6 * sizeof(int)),
        password,
    };
    {
        FreedMemoryWatch watch(patterns);
        auto created =
            WalletLibrary::CreateFromMnemonic(password, phrase, Chain::KeyType::Sr25519,
                                              KeystoreTest::English(), "wiped", storage.Hooks());
        ASSERT_TRUE(created);
        auto loaded = WalletLibrary::LoadByName("wiped", storage.Hooks());
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->Unlock(password));
        EXPECT_TRUE(watch.Hits().empty()) << Describe(watch.Hits(), names);
    }
}

TEST(SecretWipe, PhraseEncodingAndDecodingReleaseNoPartialCopies) {
    const auto entropy = *Chain::HexToBytes("9e885d952ad362caeb4efe34a8e91bd2");
    const std::string phrase =
        "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic";
    const std::vector<const char*> names = {"phrase prefix", "word indices", "entropy"};
    std::vector<std::string> patterns = {
        phrase.substr(0, 20), IndexBytes(phrase).substr(0, 4 * sizeof(int)), Bytes(entropy)};
    const std::string tooLong = phrase + " " + phrase + " " + phrase;
    FreedMemoryWatch watch(patterns);
    {
        std::string words = Chain::Bip39::EntropyToMnemonic(entropy, KeystoreTest::English());
        EXPECT_EQ(words, phrase);
        Chain::SecureBuffer back;
        EXPECT_EQ(Chain::Bip39::MnemonicToEntropy(phrase, KeystoreTest::English(), back),
                  Chain::MnemonicStatus::Ok);
        // Too many words: refused part-way through reading.
        Chain::SecureBuffer none;
        EXPECT_EQ(Chain::Bip39::MnemonicToEntropy(tooLong, KeystoreTest::English(), none),
                  Chain::MnemonicStatus::InvalidWordCount);
        // The returned phrase is the caller's to wipe.
        Chain::SecureWipe(words.data(), words.size());
    }
    EXPECT_TRUE(watch.Hits().empty()) << Describe(watch.Hits(), names);
}
