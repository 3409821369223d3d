// Create / load / unlock through the storage hooks, and the file format on disk.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "services/chain/bytes.h"
#include "services/chain/ss58.h"
#include "services/wallet/keystore_cipher.h"
#include "services/wallet/wallet.h"
#include "wallet/wallet_fixture.h"

using namespace Services;
using Keystore::WalletLibrary;
using KeystoreTest::English;
using KeystoreTest::kPassword;
using KeystoreTest::kPhrase;
using KeystoreTest::MemoryStorage;

namespace {

// Tests create keystores through in-memory storage hooks, read back or alter the stored JSON, then
// load and unlock the result. Make sends a phrase and password through the library into storage,
// FileJson parses what landed there, and many tests put a changed copy under the same name before
// loading it again. Googletest builds a new fixture object for each test, so files and write
// counts in storage do not carry over from one test to the next. The three aliases only give the
// one fixture different suite names. A separate test writes to a real temporary folder and lets
// the openssl command decrypt the seed.
class KeystoreTestBase : public ::testing::Test {
protected:
    Keystore::Wallet Make(const std::string& name = "alpha_1", const char* password = kPassword,
                          const char* phrase = kPhrase) {
        auto wallet = WalletLibrary::CreateFromMnemonic(password, phrase, Chain::KeyType::Sr25519,
                                                        English(), name, storage.Hooks());
        EXPECT_TRUE(wallet);
        // The dereferenced optional is an lvalue, so without std::move the return would ask for a
        // copy of the wallet instead of moving it out.
        return std::move(*wallet);
    }
    nlohmann::json FileJson(const std::string& name = "alpha_1") {
        // at() throws when nothing was stored under the name, so a missing file fails the test
        // here instead of showing up later as odd JSON.
        return nlohmann::json::parse(storage.persistent.at(name + ".json"));
    }

    MemoryStorage storage;
};

using Create = KeystoreTestBase;
using Load = KeystoreTestBase;
using Unlock = KeystoreTestBase;

}  // namespace

TEST_F(Create, WritesOneCompactLineWithFourMembersInOrder) {
    const auto wallet = Make();
    EXPECT_TRUE(wallet.IsUnlocked());
    EXPECT_TRUE(wallet.IsStored());
    EXPECT_EQ(wallet.GetFileName(), "alpha_1");
    EXPECT_EQ(wallet.GetAccount().GetAddress(), KeystoreTest::kPhraseAddress);
    EXPECT_EQ(wallet.GetAccount().GetKeyType(), Chain::KeyType::Sr25519);

    const std::string& text = storage.persistent.at("alpha_1.json");
    // Neither the member names nor Base64 text contain blanks or line breaks, so any found here
    // would come from the JSON layout.
    EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos);
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It also fixes the stored number of Sr25519 as 1.
    EXPECT_EQ(text.rfind("{\"KeyType\":1,\"PublicKey\":\"", 0), 0u) << text;
    // Order has to be checked in the raw text: nlohmann::json keeps object members sorted by name,
    // so the parsed form no longer shows how they were written.
    const auto posPk = text.find("\"PublicKey\""), posSeed = text.find("\"EncryptedSeed\""),
               posSalt = text.find("\"Salt\"");
    EXPECT_LT(posPk, posSeed);
    EXPECT_LT(posSeed, posSalt);

    const auto j = FileJson();
    EXPECT_EQ(j.size(), 4u);
    // Base64 turns each started group of 3 bytes into 4 characters. A 32-byte key takes 11 groups,
    // so 44 characters; 64 seed digits plus 16 bytes of padding make 80 bytes, 27 groups, 108
    // characters; a 16-byte IV takes 6 groups, 24 characters.
    EXPECT_EQ(j["PublicKey"].get<std::string>().size(), 44u);
    EXPECT_EQ(j["EncryptedSeed"].get<std::string>().size(), 108u);
    EXPECT_EQ(j["Salt"].get<std::string>().size(), 24u);
    const auto pk = Keystore::Base64Decode(j["PublicKey"].get<std::string>());
    ASSERT_TRUE(pk);
    EXPECT_EQ(Chain::BytesToHex(*pk),
              "46ebddef8cd9bb167dc30878d7113b7e168e6f0646beffd77d69d39bad76b47a");
}

TEST_F(Create, SamePhraseAndPasswordGiveSameKeyButFreshIvAndCiphertext) {
    const auto a = Make("first");
    const auto b = Make("second");
    const auto ja = FileJson("first"), jb = FileJson("second");
    EXPECT_EQ(ja["PublicKey"], jb["PublicKey"]);
    EXPECT_EQ(a.GetAccount().GetAddress(), b.GetAccount().GetAddress());
    // The AES key depends on the password alone, so both files share it. The fresh IV in Salt is
    // what makes the two ciphertexts of the same seed differ.
    EXPECT_NE(ja["Salt"], jb["Salt"]);
    EXPECT_NE(ja["EncryptedSeed"], jb["EncryptedSeed"]);
}

// What a create under a name finds there decides whether it may write: the same key is
// written again, anything else is kept unless the caller asks for a replace.
TEST_F(Create, ReplacesAStoredKeystoreOnlyOfTheSameKeyUnlessAsked) {
    constexpr const char* kOtherPhrase =
        "legal winner thank year wave sausage worth useful legal winner thank yellow";
    // Built in its own storage with the same phrase but another password. That difference lets the
    // loop tell a rewritten file from the old one, because only a new file opens with kPassword.
    const std::string sameKeyFile = [] {
        MemoryStorage scratch;
        (void)WalletLibrary::CreateFromMnemonic("Other456pw", kPhrase, Chain::KeyType::Sr25519,
                                                English(), "alpha_1", scratch.Hooks());
        return scratch.persistent.at("alpha_1.json");
    }();
    const std::string otherKeyFile = [&] {
        MemoryStorage scratch;
        (void)WalletLibrary::CreateFromMnemonic("Other456pw", kOtherPhrase, Chain::KeyType::Sr25519,
                                                English(), "alpha_1", scratch.Hooks());
        return scratch.persistent.at("alpha_1.json");
    }();
    std::string cutKeyFile = sameKeyFile;
    // The search text is 13 characters long, so offset 14 keeps the first digit of the value and
    // removes the ten after it. The key text shrinks from 44 to 34 characters while the JSON stays
    // well formed, which leaves the key itself as the only unreadable part.
    cutKeyFile.replace(cutKeyFile.find("\"PublicKey\":\"") + 14, 10, "");

    struct Case {
        const char* id;
        std::optional<std::string> stored;    // persistent file under the name, if any
        std::optional<std::string> packaged;  // packaged resource under the name, if any
        Keystore::ReplaceStored replace;
        // Expected answer of StoredUnder before the create. It does not depend on replace:
        // OtherKey and OtherKeyAsked find the same thing and differ only in whether the create may
        // write.
        Keystore::StoredKeystore found;
        bool written;
    };
    using Keystore::ReplaceStored;
    using Keystore::StoredKeystore;
    const Case cases[] = {
        {"Nothing", std::nullopt, std::nullopt, ReplaceStored::SameKeyOnly, StoredKeystore::None,
         true},
        {"SameKey", sameKeyFile, std::nullopt, ReplaceStored::SameKeyOnly, StoredKeystore::SameKey,
         true},
        {"OtherKey", otherKeyFile, std::nullopt, ReplaceStored::SameKeyOnly,
         StoredKeystore::OtherKey, false},
        {"OtherKeyAsked", otherKeyFile, std::nullopt, ReplaceStored::AnyKey,
         StoredKeystore::OtherKey, true},
        {"NotJson", std::string("{\"KeyType\":1,"), std::nullopt, ReplaceStored::SameKeyOnly,
         StoredKeystore::Unreadable, false},
        {"CutPublicKey", cutKeyFile, std::nullopt, ReplaceStored::SameKeyOnly,
         StoredKeystore::Unreadable, false},
        {"NotJsonAsked", std::string("garbage"), std::nullopt, ReplaceStored::AnyKey,
         StoredKeystore::Unreadable, true},
        // Packaged data is never replaced by a persistent file; it only stops being read first.
        {"PackagedOtherKey", std::nullopt, otherKeyFile, ReplaceStored::SameKeyOnly,
         StoredKeystore::None, true},
    };
    const auto key =
        WalletLibrary::PublicKeyFromMnemonic(kPhrase, Chain::KeyType::Sr25519, English());
    ASSERT_TRUE(key);
    for (const Case& c : cases) {
        // Fresh storage for each case starts the write count at 0 and keeps a file written by one
        // case from being found by the next.
        MemoryStorage files;
        if (c.stored) files.persistent["alpha_1.json"] = *c.stored;
        // Packaged data is keyed by the bare wallet name, persistent files by the name with .json
        // added.
        if (c.packaged) files.packaged["alpha_1"] = *c.packaged;
        // Has to run before the create below, which may write the very file this call looks for.
        EXPECT_EQ(
            WalletLibrary::StoredUnder("alpha_1", Chain::KeyType::Sr25519, *key, files.Hooks()),
            c.found)
            << c.id;
        const auto wallet =
            WalletLibrary::CreateFromMnemonic(kPassword, kPhrase, Chain::KeyType::Sr25519,
                                              English(), "alpha_1", files.Hooks(), c.replace);
        EXPECT_EQ(wallet.has_value(), c.written) << c.id;
        EXPECT_EQ(files.writes, c.written ? 1 : 0) << c.id;
        if (c.written) {
            auto loaded = WalletLibrary::LoadByName("alpha_1", files.Hooks());
            ASSERT_TRUE(loaded) << c.id;
            // Proves which file was read. In the SameKey case the old file opens only with
            // Other456pw, and in PackagedOtherKey so does the packaged one, so success with
            // kPassword means the newly written persistent file was loaded.
            EXPECT_TRUE(loaded->Unlock(kPassword)) << c.id;
        } else {
            // A refused create must leave the old text unchanged to the last byte. Dereferencing
            // stored relies on each refused case having a persistent file; a new refused row needs
            // one too.
            EXPECT_EQ(files.persistent.at("alpha_1.json"), *c.stored) << c.id;
        }
    }
}

TEST_F(Create, PublicKeyFromMnemonicWritesNothingAndRefusesBadPhrases) {
    const auto key =
        WalletLibrary::PublicKeyFromMnemonic(kPhrase, Chain::KeyType::Sr25519, English());
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, Make().GetAccount().GetPublicKey());
    // A phrase with a failing checksum gives an empty result here, whereas CreateFromMnemonic
    // raises MnemonicError for the same words.
    EXPECT_FALSE(WalletLibrary::PublicKeyFromMnemonic(
        "bottom drive obey lake curtain smoke basket hold race lonely fit wall",
        Chain::KeyType::Sr25519, English()));
    EXPECT_FALSE(WalletLibrary::PublicKeyFromMnemonic("", Chain::KeyType::Sr25519, English()));
}

TEST_F(Create, RuleRefusalsWriteNothing) {
    struct Case {
        const char* name;
        const char* password;
    };
    // Each row breaks the rules in one argument and keeps the other valid, so a refusal can be put
    // down to that argument. Names fail on length (4, 21 and 0 characters) or on a blank or
    // hyphen; passwords fail on length (7 and 21) or lack an upper-case letter or a digit.
    const Case cases[] = {
        {"abcd", kPassword},
        {"abcdefghij0123456789x", kPassword},
        {"my wallet", kPassword},
        {"my-wallet", kPassword},
        {"", kPassword},
        {"good_name", "Short1x"},
        {"good_name", "Abcdefghij123456789xy"},
        {"good_name", "nouppercase1"},
        {"good_name", "NoDigitsHere"},
    };
    for (const auto& c : cases) {
        // Broken name and password rules are reported by an empty result, not by an exception,
        // unlike a bad phrase or a failed write.
        EXPECT_FALSE(WalletLibrary::CreateFromMnemonic(c.password, kPhrase, Chain::KeyType::Sr25519,
                                                       English(), c.name, storage.Hooks()))
            << c.name << " / " << c.password;
    }
    EXPECT_EQ(storage.writes, 0);
    EXPECT_TRUE(storage.persistent.empty());
}

TEST_F(Create, InvalidPhraseRaisesBeforeWriting) {
    struct Case {
        const char* phrase;
        Chain::MnemonicStatus status;
    };
    const Case cases[] = {
        {"bottom drive obey lake curtain smoke basket hold race lonely fit wall",
         Chain::MnemonicStatus::InvalidChecksum},
        {"bottom drive obey lake curtain smoke basket hold race lonely fit wlak",
         Chain::MnemonicStatus::UnknownWord},
        {"bottom drive obey lake", Chain::MnemonicStatus::InvalidWordCount},
    };
    for (const auto& c : cases) {
        // EXPECT_THROW would check only the type of the exception; catching it by hand lets the
        // test compare the status code as well.
        try {
            (void)WalletLibrary::CreateFromMnemonic(kPassword, c.phrase, Chain::KeyType::Sr25519,
                                                    English(), "alpha_1", storage.Hooks());
            ADD_FAILURE() << "no error for " << c.phrase;
        } catch (const Chain::MnemonicError& e) {
            EXPECT_EQ(e.code(), c.status) << c.phrase;
        }
    }
    EXPECT_EQ(storage.writes, 0);
}

TEST_F(Create, MissingOrFailingWriteHookRaisesStorageError) {
    // This is a copy, so clearing its write hook does not touch the storage object, and the call
    // to Make further down still gets a working set.
    auto hooks = storage.Hooks();
    hooks.WritePersistentFile = nullptr;
    EXPECT_THROW((void)WalletLibrary::CreateFromMnemonic(
                     kPassword, kPhrase, Chain::KeyType::Sr25519, English(), "alpha_1", hooks),
                 Keystore::StorageError);
    storage.failWrites = true;
    try {
        (void)Make();
        ADD_FAILURE() << "no error";
    } catch (const Keystore::StorageError& e) {
        // The message must pass on the reason given by the storage and must not contain the
        // password, since error texts tend to end up in logs and dialogs.
        const std::string what = e.what();
        EXPECT_NE(what.find("disk full"), std::string::npos);
        EXPECT_EQ(what.find(kPassword), std::string::npos);
    }
}

TEST_F(Load, GivesLockedWalletThatUnlocksOnceWithItsPassword) {
    (void)Make();
    auto wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
    ASSERT_TRUE(wallet);
    EXPECT_FALSE(wallet->IsUnlocked());
    EXPECT_TRUE(wallet->IsStored());
    EXPECT_EQ(wallet->GetFileName(), "alpha_1");
    EXPECT_EQ(wallet->GetAccount().GetAddress(), KeystoreTest::kPhraseAddress);
    // Loading alone yields the public half of the account: the address is known, but the private
    // key pointer stays null until an unlock succeeds.
    EXPECT_EQ(wallet->GetAccount().GetPrivateKey(), nullptr);

    // A failed attempt must leave the wallet locked yet still usable, since the right password is
    // tried next on the same object.
    EXPECT_FALSE(wallet->Unlock("Valid123pX"));
    EXPECT_FALSE(wallet->IsUnlocked());
    EXPECT_TRUE(wallet->Unlock(kPassword));
    EXPECT_TRUE(wallet->IsUnlocked());
    ASSERT_NE(wallet->GetAccount().GetPrivateKey(), nullptr);
    // A second unlock does not decrypt again: even a wrong password answers true.
    EXPECT_TRUE(wallet->Unlock("wrong"));

    // A wallet just created from the same phrase is already unlocked, so it supplies the private
    // key that the loaded one must have recovered from its file.
    const auto created = Make("beta_2");
    EXPECT_TRUE(Chain::ConstantTimeEqual(wallet->GetAccount().GetPrivateKey()->span(),
                                         created.GetAccount().GetPrivateKey()->span()));
}

TEST_F(Load, RefusesBadNamesMissingFilesAndBrokenText) {
    (void)Make();
    // Every refusal says why: the stored-wallet lists put the reason in their warning.
    const std::pair<const char*, Keystore::StorageHooks> refusedNames[] = {
        {"abcd", storage.Hooks()},
        {"alpha-1", storage.Hooks()},
        {"nowhere", storage.Hooks()},
        {"alpha_1", Keystore::StorageHooks{}},  // no hooks at all
    };
    for (const auto& [name, hooks] : refusedNames) {
        // LoadByName reports only that there is no wallet; Load runs on the same input to check
        // that a reason comes with the refusal.
        EXPECT_FALSE(WalletLibrary::LoadByName(name, hooks)) << name;
        EXPECT_FALSE(WalletLibrary::Load(name, hooks).problem.empty()) << name;
    }

    // Copied now because the loop below overwrites this entry with each broken text.
    const std::string good = storage.persistent.at("alpha_1.json");
    const auto j = nlohmann::json::parse(good);
    // Each call starts from a new copy of j, so one case never inherits the change of another.
    // dump() writes the members sorted by name, which does not matter here because loading accepts
    // them in any order.
    auto without = [&](const char* key) {
        auto copy = j;
        copy.erase(key);
        return copy.dump();
    };
    auto with = [&](const char* key, nlohmann::json value) {
        auto copy = j;
        copy[key] = value;
        return copy.dump();
    };
    const std::string pk = j["PublicKey"].get<std::string>();
    // The last digit before "=" carries 2 unused bits; setting one changes no byte.
    std::string unusedBits = pk;
    {
        static const std::string kAlphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto at = kAlphabet.find(unusedBits[42]);
        // Position 42 is the last digit before the padding. 43 digits carry 258 bits for a 256-bit
        // key, so its low two bits are spare and zero. This key ends in the bytes b4 7a, which
        // makes that digit 'o' (40); flipping the lowest bit gives 'p' (41), a different text for
        // the same 32 bytes.
        unusedBits[42] = kAlphabet[at ^ 1];
    }
    // The same bytes in the URL-safe alphabet (this phrase's key holds a '/').
    std::string urlSafe = pk;
    for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;
    // Guards the test data: if the key held neither '+' nor '/', the URL-safe case would be the
    // good file and its refusal could not be expected.
    EXPECT_NE(urlSafe, pk);
    // Rows with a changed member keep the rest of the good file, so only that member can cause the
    // refusal. Several PublicKey rows hold text that a lenient Base64 decoder would accept, which
    // pins the load to one exact spelling per key. The "too large" row adds only blanks, which
    // JSON allows after the closing brace, so nothing but the size limit can refuse it.
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"not JSON", "hello"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"missing final brace", good.substr(0, good.size() - 1)},
        {"array", "[1,2,3]"},
        {"null", "null"},
        {"no PublicKey", without("PublicKey")},
        {"no KeyType", without("KeyType")},
        {"no EncryptedSeed", without("EncryptedSeed")},
        {"no Salt", without("Salt")},
        {"KeyType 2", with("KeyType", 2)},
        {"KeyType -1", with("KeyType", -1)},
        {"KeyType text", with("KeyType", "1")},
        {"KeyType fraction", with("KeyType", 1.5)},
        {"PublicKey number", with("PublicKey", 5)},
        {"PublicKey not Base64", with("PublicKey", "@@@@")},
        {"PublicKey without its padding", with("PublicKey", pk.substr(0, 43))},
        {"PublicKey with a trailing blank", with("PublicKey", pk + " ")},
        {"PublicKey with a line break inside",
         with("PublicKey", pk.substr(0, 20) + "\n" + pk.substr(20))},
        {"PublicKey URL-safe alphabet", with("PublicKey", urlSafe)},
        {"PublicKey with unused bits set", with("PublicKey", unusedBits)},
        {"PublicKey 31 bytes",
         with("PublicKey", Keystore::Base64Encode(std::vector<std::uint8_t>(31, 1)))},
        {"PublicKey the identity point",
         with("PublicKey", Keystore::Base64Encode(std::vector<std::uint8_t>(32, 0)))},
        {"PublicKey not a point",
         with("PublicKey", Keystore::Base64Encode(std::vector<std::uint8_t>(32, 0xff)))},
        {"too large", good + std::string(Keystore::kMaxKeystoreFileBytes, ' ')},
    };
    for (const auto& [why, text] : broken) {
        storage.persistent["alpha_1.json"] = text;
        EXPECT_FALSE(WalletLibrary::LoadByName("alpha_1", storage.Hooks())) << why;
        EXPECT_FALSE(WalletLibrary::Load("alpha_1", storage.Hooks()).problem.empty()) << why;
    }
    // A read that fails says why, in the hook's own words.
    auto hooks = storage.Hooks();
    // Only the read is replaced; the other hooks keep working. The exception must not escape from
    // Load but turn into an empty wallet with its text in problem.
    hooks.ReadPersistentFile = [](const std::string&) -> std::string {
        throw std::runtime_error("open /data/alpha_1.json: Permission denied");
    };
    const Keystore::LoadResult unreadable = WalletLibrary::Load("alpha_1", hooks);
    EXPECT_FALSE(unreadable.wallet);
    EXPECT_NE(unreadable.problem.find("Permission denied"), std::string::npos)
        << unreadable.problem;
}

TEST_F(Load, MembersInAnotherOrderAndUnknownMembersStillLoad) {
    (void)Make();
    const auto j = FileJson();
    // Put together by hand because dump() would sort the members again. Calling dump() on each
    // value keeps the quotes around it.
    const std::string reordered =
        "{\"Salt\":" + j["Salt"].dump() +
        ",\"Extra\":[1,{}],\"EncryptedSeed\":" + j["EncryptedSeed"].dump() +
        ",\"PublicKey\":" + j["PublicKey"].dump() + ",\"KeyType\":1}";
    // Blanks and line breaks around the object must be accepted too, although a create never
    // writes them.
    storage.persistent["alpha_1.json"] = " \n" + reordered + "\n";
    auto wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(wallet->Unlock(kPassword));
}

TEST_F(Load, PersistentFileWinsOverPackagedData) {
    (void)Make("alpha_1");
    (void)Make("other_1", "Other456pw",
               "legal winner thank year wave sausage worth useful legal winner thank yellow");
    // The two sources now hold different wallets under one name, so the address of the loaded
    // wallet shows which of them was read.
    storage.packaged["alpha_1"] = storage.persistent.at("other_1.json");
    auto wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->GetAccount().GetAddress(), KeystoreTest::kPhraseAddress);

    // Only packaged: read from there.
    storage.persistent.erase("alpha_1.json");
    wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(wallet->Unlock("Other456pw"));

    // A packaged-data hook that fails (no dispatcher) makes the load false.
    auto hooks = storage.Hooks();
    // The persistent alpha_1.json was erased above, so the load has to turn to packaged data and
    // meets this exception.
    hooks.ReadPackagedData = [](const std::string&) -> std::string {
        throw std::runtime_error("no dispatcher");
    };
    EXPECT_FALSE(WalletLibrary::LoadByName("alpha_1", hooks));

    // When the persistent folder cannot be asked, packaged data never stands in for it.
    storage.persistent["alpha_1.json"] = storage.persistent.at("other_1.json");
    // Taking the hooks anew brings back the working packaged read. With the throwing one still in
    // place, a refusal would say nothing about the existence check.
    hooks = storage.Hooks();
    hooks.PersistentFileExists = [](const std::string&) -> bool {
        throw std::runtime_error("I/O error");
    };
    EXPECT_FALSE(WalletLibrary::LoadByName("alpha_1", hooks));
    hooks.PersistentFileExists = nullptr;
    EXPECT_FALSE(WalletLibrary::LoadByName("alpha_1", hooks));
}

TEST_F(Load, ProcessWideHooksAreUsedByTheShortForms) {
    Keystore::InstallStorageHooks(storage.Hooks());
    auto created = WalletLibrary::CreateFromMnemonic(kPassword, kPhrase, Chain::KeyType::Sr25519,
                                                     English(), "global_1");
    ASSERT_TRUE(created);
    auto loaded = WalletLibrary::LoadByName("global_1");
    // The installed hooks work on the storage of this fixture, which ends with the test, so they
    // are taken out again while it still exists.
    Keystore::InstallStorageHooks({});
    ASSERT_TRUE(loaded);
    // Unlocking works although the hooks are gone: the load has already read all that it needs.
    EXPECT_TRUE(loaded->Unlock(kPassword));
    // The file is still in storage, so this refusal shows that the short form asks the installed
    // hooks and nothing else.
    EXPECT_FALSE(WalletLibrary::LoadByName("global_1"));
}

// A changed byte cannot be told from a wrong password (the format has no MAC); a member cut
// short or not Base64 can: no password opens it, and the unlock says the file is damaged.
TEST_F(Unlock, TamperedCiphertextOrIvFails) {
    (void)Make();
    const auto j = FileJson();
    const std::string seedText = j["EncryptedSeed"];
    const std::string saltText = j["Salt"];
    auto seed = *Keystore::Base64Decode(seedText);
    auto iv = *Keystore::Base64Decode(saltText);
    struct Case {
        const char* why;
        std::string seed, salt;
        Keystore::UnlockStatus status;
    };
    // Takes the bytes by value, so seed and iv stay intact for the other rows.
    auto flip = [](std::vector<std::uint8_t> v, std::size_t at) {
        v[at] ^= 0x01;
        return Keystore::Base64Encode(v);
    };
    using Keystore::UnlockStatus;
    std::vector<std::uint8_t> shortSeed(seed.begin(), seed.end() - 16);
    // In CBC a changed ciphertext byte garbles its own block, so byte 79 ruins the padding and
    // byte 0 the first 16 digits. A changed IV byte alters only the matching digit: flipping the
    // low bit of '0' gives '1', still a hexadecimal digit, and then only the public key check
    // notices. Damaged rows fail on form alone: 64 bytes instead of 80, 100 characters that decode
    // to 75 bytes, or 20 characters of salt that decode to 15.
    const Case cases[] = {
        {"last block", flip(seed, 79), saltText, UnlockStatus::WrongPassword},
        {"first block", flip(seed, 0), saltText, UnlockStatus::WrongPassword},
        {"IV", seedText, flip(iv, 3), UnlockStatus::WrongPassword},
        {"one block short", Keystore::Base64Encode(shortSeed), saltText, UnlockStatus::Damaged},
        {"IV 15 bytes", seedText,
         Keystore::Base64Encode(std::vector<std::uint8_t>(iv.begin(), iv.end() - 1)),
         UnlockStatus::Damaged},
        {"seed not Base64", "****", saltText, UnlockStatus::Damaged},
        {"empty seed", "", saltText, UnlockStatus::Damaged},
        {"seed text cut to 100", seedText.substr(0, 100), saltText, UnlockStatus::Damaged},
        {"seed text cut by one", seedText.substr(0, seedText.size() - 1), saltText,
         UnlockStatus::Damaged},
        {"salt text cut to 20", seedText, saltText.substr(0, 20), UnlockStatus::Damaged},
        {"empty salt", seedText, "", UnlockStatus::Damaged},
    };
    for (const auto& c : cases) {
        auto copy = j;
        copy["EncryptedSeed"] = c.seed;
        copy["Salt"] = c.salt;
        storage.persistent["alpha_1.json"] = copy.dump();
        auto wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
        // Loading does not look into EncryptedSeed or Salt, so even "****" gets through; the
        // damage is reported at unlock.
        ASSERT_TRUE(wallet) << c.why;
        EXPECT_EQ(wallet->TryUnlock(kPassword), c.status) << c.why;
        EXPECT_FALSE(wallet->Unlock(kPassword)) << c.why;
        EXPECT_FALSE(wallet->IsUnlocked()) << c.why;
    }
    storage.persistent["alpha_1.json"] = j.dump();
    auto intact = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
    ASSERT_TRUE(intact);
    // Failing first and then succeeding on one object shows that a wrong password does not spoil
    // the loaded data.
    EXPECT_EQ(intact->TryUnlock("Wrong123pw"), UnlockStatus::WrongPassword);
    EXPECT_EQ(intact->TryUnlock(kPassword), UnlockStatus::Unlocked);
}

TEST_F(Unlock, PublicKeyCheckAndSkipFlag) {
    (void)Make("alpha_1");
    (void)Make("other_1", kPassword,
               "legal winner thank year wave sausage worth useful legal winner thank yellow");
    // alpha_1's seed under other_1's public key: decrypts fine, the key check refuses it.
    auto j = FileJson("alpha_1");
    j["PublicKey"] = FileJson("other_1")["PublicKey"];
    storage.persistent["mixed_1.json"] = j.dump();
    auto wallet = WalletLibrary::LoadByName("mixed_1", storage.Hooks());
    ASSERT_TRUE(wallet);
    EXPECT_FALSE(wallet->Unlock(kPassword));
    EXPECT_TRUE(wallet->Unlock(kPassword, /*skipCheck=*/true));
    // With the check skipped the account follows the decrypted seed, not the PublicKey member, so
    // the address is now the one of alpha_1's phrase.
    EXPECT_EQ(wallet->GetAccount().GetAddress(), KeystoreTest::kPhraseAddress);
}

TEST_F(Unlock, PlaintextMustBeSixtyFourUpperCaseHexDigits) {
    // Files made by hand with the right key: lower-case hex, 0x prefix, short text.
    (void)Make();
    const auto j = FileJson();
    // Encrypting with the real key makes decryption and padding succeed in each row, so the
    // outcome depends on the decrypted text alone.
    const Keystore::AesKey key = Keystore::PasswordKey(kPassword);
    const Keystore::Iv iv = Keystore::RandomIv();
    const std::string upper = KeystoreTest::kPhraseSeedHex;
    std::string lower = upper;
    // std::tolower is defined only for EOF and values of unsigned char, hence the cast before the
    // call.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The flag is the expected result with the key check on. The 0x and G rows keep the length at
    // 64, so they fail on their characters; the rows with 62 and 66 digits fail on length.
    const std::pair<std::string, bool> cases[] = {
        {upper, true},
        {lower, false},
        {"0x" + upper.substr(2), false},
        {upper.substr(0, 62), false},
        {upper + "00", false},
        {upper.substr(0, 63) + "G", false},
    };
    for (const auto& [plain, ok] : cases) {
        const auto cipher = Keystore::AesCbcEncrypt(
            key, iv,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()),
                                          plain.size()));
        auto copy = j;
        copy["EncryptedSeed"] = Keystore::Base64Encode(cipher);
        copy["Salt"] = Keystore::Base64Encode(iv.span());
        storage.persistent["alpha_1.json"] = copy.dump();
        auto wallet = WalletLibrary::LoadByName("alpha_1", storage.Hooks());
        ASSERT_TRUE(wallet);
        EXPECT_EQ(wallet->Unlock(kPassword), ok) << plain;
        // Text that is not 64 hexadecimal digits holds no seed, even with the key check off.
        if (plain.size() != 64 || plain.find_first_not_of("0123456789ABCDEFabcdef") != plain.npos) {
            // Reached by the last four rows. The lower-case row is left out because it does hold
            // 64 hexadecimal digits, and the test makes no claim about it with the check off.
            EXPECT_FALSE(wallet->Unlock(kPassword, /*skipCheck=*/true)) << plain;
        }
    }
}

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string, so a missing result shows up as a failed comparison.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Independent check of the format: the openssl command line decrypts the file's seed.
TEST(KeystoreFormat, OpensslCommandLineDecryptsTheSeed) {
    if (std::system("openssl version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl command not found";
    std::string tmpl = (std::filesystem::temp_directory_path() / "kv_keystore_XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer itself, so it needs writable memory, and
    // tmpl holds the real folder name only after this call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::filesystem::path dir = tmpl;

    Keystore::StorageHooks hooks;
    // The other hooks stay empty: a create gets by with the write hook alone. The stream closes
    // when the lambda returns, so the file is complete before it is read back.
    hooks.WritePersistentFile = [&](const std::string& f, const std::string& text) {
        std::ofstream out(dir / f, std::ios::binary);
        out << text;
    };
    auto wallet = WalletLibrary::CreateFromMnemonic(kPassword, kPhrase, Chain::KeyType::Sr25519,
                                                    English(), "disk_1", hooks);
    ASSERT_TRUE(wallet);
    // Every step by the command line: Base64 of both members, SHA-256 of the password as
    // the key, the Salt member as the IV, AES-256-CBC with PKCS#7 padding.
    const auto j = nlohmann::json::parse(ReadAll(dir / "disk_1.json"));
    auto put = [&](const char* name, const std::string& text) {
        std::ofstream out(dir / name, std::ios::binary);
        out << text;
    };
    put("seed.b64", j["EncryptedSeed"].get<std::string>());
    put("salt.b64", j["Salt"].get<std::string>());
    // Written without a line break at the end, because dgst hashes each byte of the file and an
    // extra one would give a different key.
    put("password.txt", kPassword);
    // The openssl enc options -K and -iv take hexadecimal, so the password hash is cut from the
    // dgst output and the decoded salt is dumped by od with its blanks removed. Joining the steps
    // with && makes the first failing one decide the exit status.
    const std::string cmd =
        "cd '" + dir.string() +
        "' && key=$(openssl dgst -sha256 -r < password.txt | cut -d' ' -f1)"
        " && iv=$(openssl base64 -d -A -in salt.b64 | od -An -tx1 | tr -d ' \\n')"
        " && openssl base64 -d -A -in seed.b64 -out seed.bin"
        " && openssl enc -d -aes-256-cbc -K \"$key\" -iv \"$iv\" -in seed.bin -out seed.txt"
        " 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadAll(dir / "seed.txt"), KeystoreTest::kPhraseSeedHex);
    // 64 digits already fill four AES blocks, so PKCS#7 adds a whole fifth one: 64 + 16 = 80.
    EXPECT_EQ(std::filesystem::file_size(dir / "seed.bin"), 80u);
    std::filesystem::remove_all(dir);
}

TEST_F(Create, Ed25519KeyTypeRoundTrips) {
    auto created = WalletLibrary::CreateFromMnemonic(kPassword, kPhrase, Chain::KeyType::Ed25519,
                                                     English(), "edkey", storage.Hooks());
    ASSERT_TRUE(created);
    // Ed25519 is stored as 0, Sr25519 as 1.
    EXPECT_EQ(FileJson("edkey")["KeyType"], 0);
    auto loaded = WalletLibrary::LoadByName("edkey", storage.Hooks());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetAccount().GetKeyType(), Chain::KeyType::Ed25519);
    // The same phrase gives another address under another key type, so a load that ignored KeyType
    // would be caught here.
    EXPECT_NE(loaded->GetAccount().GetAddress(), KeystoreTest::kPhraseAddress);
    EXPECT_TRUE(loaded->Unlock(kPassword));
    EXPECT_EQ(loaded->GetAccount().GetAddress(), created->GetAccount().GetAddress());
}
