// Known-answer vectors for the key path: BIP-39 words, Substrate seed, sr25519, SS58, hex.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "io/temp_dir.h"
#include "services/chain/account.h"
#include "services/chain/bip39.h"
#include "services/chain/bytes.h"
#include "services/chain/keys.h"
#include "services/chain/ss58.h"
#include "services/chain/substrate_seed.h"

using namespace Services::Chain;

namespace {

// The list is loaded on the first call and then shared by the tests, so the file is read once per
// run. If loading throws, the static stays uninitialised and the next call tries again, which
// makes each test that needs the words fail by itself.
const WordList& English() {
    static const WordList list = WordList::FromFile(KV_SOURCE_DIR "/data/bip39-english.txt");
    return list;
}

// Works with or without the 0x prefix, as HexToBytes does. The check is EXPECT and not ASSERT
// because a fatal assertion returns void and cannot stand in a function that returns a value;
// malformed hex therefore marks the test as failed while the caller carries on.
MiniSecret MiniFromHex(const std::string& hex) {
    MiniSecret mini;
    EXPECT_TRUE(HexToBytes(hex, mini.span()));
    return mini;
}

// Each phrase word stands for 11 bits, so 128 bits of entropy and a 4-bit checksum make 12 words.
// For the all-ff entropy eleven words are index 2047, zoo; the last has the remaining 7 one bits
// and the checksum 0101, which is 11111110101, index 2037, wrong. The hex must be lower case
// without a prefix, since it is compared with the output of BytesToHex.
struct Bip39Vector {
    const char* entropyHex;
    const char* phrase;
};

// The BIP-39 reference vectors for 128-bit entropy.
const Bip39Vector kBip39Vectors[] = {
    {"00000000000000000000000000000000",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "about"},
    {"7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "legal winner thank year wave sausage worth useful legal winner thank yellow"},
    {"80808080808080808080808080808080",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage above"},
    {"ffffffffffffffffffffffffffffffff", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong"},
    {"9e885d952ad362caeb4efe34a8e91bd2",
     "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic"},
    {"c0ba5a8e914111210f2bd131f3d5e08d",
     "scheme spot photo card baby mountain device kick cradle pact join borrow"},
};

}  // namespace

TEST(Bip39, ReferenceVectorsBothWays) {
    for (const auto& v : kBip39Vectors) {
        SCOPED_TRACE(v.phrase);
        const auto entropy = HexToBytes(v.entropyHex);
        // Must be fatal, because the optional is dereferenced on the next line.
        ASSERT_TRUE(entropy);
        EXPECT_EQ(Bip39::EntropyToMnemonic(*entropy, English()), v.phrase);
        SecureBuffer back;
        ASSERT_EQ(Bip39::MnemonicToEntropy(v.phrase, English(), back), MnemonicStatus::Ok);
        // Comparing as hex text rather than as bytes makes a failure print both values readably.
        EXPECT_EQ(BytesToHex(back.span()), v.entropyHex);
    }
}

TEST(Bip39, LongerEntropyVector) {
    const auto entropy =
        HexToBytes("0000000000000000000000000000000000000000000000000000000000000000");
    // 256 bits of entropy take an 8-bit checksum: 264 bits, or 24 words. The last word then holds
    // only 3 entropy bits beside the whole checksum, where in a 12-word phrase it holds 7 and 4.
    const std::string phrase = Bip39::EntropyToMnemonic(*entropy, English());
    EXPECT_EQ(
        phrase,
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
        "abandon art");
    SecureBuffer back;
    EXPECT_EQ(Bip39::MnemonicToEntropy(phrase, English(), back), MnemonicStatus::Ok);
    EXPECT_EQ(back.size(), 32u);
}

TEST(Bip39, RefusedPhrasesTellWhy) {
    // One expected status serves both entry points: the one that returns it and the one that
    // throws it inside a MnemonicError.
    struct Case {
        const char* why;
        std::string phrase;
        MnemonicStatus status;
    };
    // A 4-bit checksum still matches for about one wrong phrase in sixteen, so the checksum rows
    // depend on these exact words; a different swap or last word could happen to be valid. The row
    // with a capital letter shows that input is not folded to lower case before the lookup.
    const Case cases[] = {
        {"last word changes checksum",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon",
         MnemonicStatus::InvalidChecksum},
        {"two words swapped",
         "legal winner thank year wave sausage worth useful legal winner yellow thank",
         MnemonicStatus::InvalidChecksum},
        {"word outside the list",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abot",
         MnemonicStatus::UnknownWord},
        {"case matters",
         "Abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "about",
         MnemonicStatus::UnknownWord},
        {"eleven words",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
         MnemonicStatus::InvalidWordCount},
        {"thirteen words",
         "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
         "abandon about",
         MnemonicStatus::InvalidWordCount},
        {"twenty-five words, one more than the longest phrase",
         [] {
             // The first word goes in without a blank and the loop adds 24 more, each with one
             // before it, which gives 25 words and no stray white space.
             std::string words = "abandon";
             for (int i = 1; i < 25; ++i) words += " abandon";
             return words;
         }(),
         MnemonicStatus::InvalidWordCount},
        {"empty", "", MnemonicStatus::InvalidWordCount},
        {"blanks only", "   \t ", MnemonicStatus::InvalidWordCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SecureBuffer entropy;
        EXPECT_EQ(Bip39::MnemonicToEntropy(c.phrase, English(), entropy), c.status);
        // A refusal must leave nothing behind in the buffer, even for a wrong checksum, which can
        // only be found after the words have been turned into bits.
        EXPECT_TRUE(entropy.empty());
        // Written out instead of using EXPECT_THROW because the code and the text of the caught
        // exception are checked too.
        try {
            (void)Bip39::MnemonicToEntropyOrThrow(c.phrase, English());
            ADD_FAILURE() << "no error raised";
        } catch (const MnemonicError& e) {
            EXPECT_EQ(e.code(), c.status);
            // An error text may end up on a screen or in a log, so it must not repeat words of the
            // phrase. In the rows built on abandon, finding that word in the message would show
            // that it does.
            EXPECT_EQ(std::string(e.what()).find("abandon"), std::string::npos)
                << "message leaks words";
        }
    }
}

// Covers leading blanks, a doubled blank, a tab as separator and a final newline in one phrase, as
// pasted text may have them.
TEST(Bip39, ExtraWhiteSpaceBetweenWordsIsAccepted) {
    SecureBuffer entropy;
    EXPECT_EQ(Bip39::MnemonicToEntropy("  zoo zoo zoo zoo  zoo zoo zoo zoo zoo zoo zoo\twrong\n",
                                       English(), entropy),
              MnemonicStatus::Ok);
}

TEST(Bip39, GeneratedPhrasesAreTwelveValidFreshWords) {
    const std::string a = Bip39::GenerateMnemonic(English());
    const std::string b = Bip39::GenerateMnemonic(English());
    // Two draws of 128 random bits practically never coincide, so equal phrases would mean that
    // the random source repeats itself.
    EXPECT_NE(a, b);
    // Eleven blanks in all also shows that the generator writes single separators with none at
    // either end; the parser alone would not show this, as it accepts extra ones.
    EXPECT_EQ(std::count(a.begin(), a.end(), ' '), 11);
    SecureBuffer entropy;
    EXPECT_EQ(Bip39::MnemonicToEntropy(a, English(), entropy), MnemonicStatus::Ok);
    EXPECT_EQ(entropy.size(), 16u);
}

TEST(WordListTest, RefusesListsThatAreNot2048DistinctWords) {
    std::string text;
    // Holds w0 to w2046, one word short of a full list. The checks below append different endings
    // to this text, so each one turns on that ending alone.
    for (int i = 0; i < 2047; ++i) text.append("w").append(std::to_string(i)).append("\n");
    EXPECT_THROW(WordList::FromText(text), std::invalid_argument);
    EXPECT_NO_THROW(WordList::FromText(text + "last\n"));
    EXPECT_NO_THROW(WordList::FromText(text + "last"));                          // no final newline
    // This makes 2048 lines but only 2047 different words, so counting lines is not enough to
    // accept a list.
    EXPECT_THROW(WordList::FromText(text + "w5\n"), std::invalid_argument);      // duplicate
    // Here the word count is right, 2047 and last, and the empty line alone is the reason to
    // refuse.
    EXPECT_THROW(WordList::FromText(text + "\nlast\n"), std::invalid_argument);  // empty line
    std::string crlf;  // a list saved with CR LF line ends reads the same words
    for (int i = 0; i < 2048; ++i) crlf.append("w").append(std::to_string(i)).append("\r\n");
    // Indices start at 0, so the last of 2048 words is 2047. A carriage return left on the word
    // would make this lookup miss.
    EXPECT_EQ(WordList::FromText(crlf).IndexOf("w2047"), 2047);
    EXPECT_THROW(WordList::FromFile("/nonexistent/list.txt"), std::runtime_error);
    // A FIFO in the list's place fails at once instead of waiting for a writer.
    KvTest::TempDir dir;
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
    // does here, so a plain open would hang the whole test run.
    ASSERT_EQ(::mkfifo((dir / "list.txt").c_str(), 0600), 0);
    try {
        WordList::FromFile(dir / "list.txt");
        ADD_FAILURE() << "read a FIFO";
    } catch (const std::runtime_error& e) {
        // The message has to name the path, so that a user can tell which file could not be read.
        EXPECT_NE(std::string(e.what()).find((dir / "list.txt").string()), std::string::npos)
            << e.what();
    }
    // The first and last words pin both ends of the 11-bit index range and catch a list that is
    // complete but in another order.
    EXPECT_EQ(English().Word(0), "abandon");
    EXPECT_EQ(English().Word(2047), "zoo");
}

TEST(Sr25519, DevelopmentMiniSecretGivesKnownKeyAndAddress) {
    const Account alice = Account::FromSeed(
        KeyType::Sr25519,
        MiniFromHex("0xe5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a"));
    EXPECT_EQ(BytesToHex(alice.GetPublicKey().span()),
              "d43593c715fdd31c61141abd04a99fd6822c8558854ccde39a5684e7a56da27d");
    EXPECT_EQ(alice.GetAddress(), "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    // Fatal, since the private key is dereferenced below; an account may have none.
    ASSERT_TRUE(alice.HasPrivateKey());
    // The private key: the clamped scalar divided by the cofactor, then the nonce, which is
    // the second half of SHA-512 of the mini secret.
    EXPECT_EQ(BytesToHex(alice.GetPrivateKey()->span()),
              "33a6f3093f158a7109f679410bef1a0c54168145e0cecb4df006c1c2fffb1f09"
              "925a225d97aa00682d6a59b95b18780c10d7032336e88f3442b42361f4a66011");
    EXPECT_TRUE(Sr25519::IsValidPublicKey(alice.GetPublicKey()));
}

TEST(Sr25519, SecretKeyIsClampedScalarDividedByCofactorThenNonce) {
    const MiniSecret mini =
        MiniFromHex("e5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a");
    // Byte 31 is the top byte of a little-endian scalar and holds bits 248 to 255, so the mask
    // 0xf8 keeps bits 251 to 255. For this mini secret the byte is 0x09, and 0x09 & 0xf8 gives
    // 0x08.
    const KeyPair pair = Sr25519::ExpandMiniSecret(mini);
    // Clamping sets bit 254 and clears 255; after the shift bit 251 is set and 252..255 clear.
    EXPECT_EQ(pair.secretKey[31] & 0xf8, 0x08);
    // Expansion is deterministic.
    const KeyPair again = Sr25519::ExpandMiniSecret(mini);
    // Secret types have no ==, so they are compared through their spans.
    EXPECT_TRUE(ConstantTimeEqual(pair.secretKey.span(), again.secretKey.span()));
}

// Follows the whole path from phrase to mini secret, key pair and address, with a known value at
// each stage, so a failure shows which stage went wrong. The address is then decoded to get the
// public key back.
TEST(SubstrateSeed, PhraseToAddressRoundTrip) {
    // The well-known development phrase of Substrate tooling.
    const std::string phrase =
        "bottom drive obey lake curtain smoke basket hold race lonely fit walk";
    const MiniSecret mini = MiniSecretFromMnemonic(phrase, English());
    EXPECT_EQ(BytesToHex(mini.span()),
              "fac7959dbfe72f052e5a0c3c8d6530f202b02fd8f9f5ca3580ec8deb7797479e");
    const Account account = Account::FromSeed(KeyType::Sr25519, mini);
    EXPECT_EQ(BytesToHex(account.GetPublicKey().span()),
              "46ebddef8cd9bb167dc30878d7113b7e168e6f0646beffd77d69d39bad76b47a");
    EXPECT_EQ(account.GetAddress(), "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV");
    const auto decoded = Ss58::Decode(account.GetAddress());
    ASSERT_TRUE(decoded);
    // 42 is the generic Substrate network prefix, and it is what gives these addresses their
    // leading 5.
    EXPECT_EQ(decoded->prefix, 42);
    EXPECT_EQ(decoded->key, account.GetPublicKey());
}

TEST(SubstrateSeed, SeedComesFromEntropyNotFromPhraseText) {
    // 00..00 entropy: the Substrate seed differs from the BIP-39 seed of "abandon ... about",
    // whose first bytes are 5eb00bbd.
    const auto entropy = HexToBytes("00000000000000000000000000000000");
    // Substrate stretches the entropy bytes themselves, while BIP-39 stretches the text of the
    // phrase. Mixing the two up would still give a valid key, but for a different account, and so
    // would go unnoticed without this test.
    const MiniSecret mini = MiniSecretFromEntropy(*entropy);
    EXPECT_NE(BytesToHex(mini.span()).substr(0, 8), "5eb00bbd");
    const MiniSecret viaPhrase = MiniSecretFromMnemonic(kBip39Vectors[0].phrase, English());
    EXPECT_TRUE(ConstantTimeEqual(mini.span(), viaPhrase.span()));
    // All twelve words are in the list, but the last should be wrong: zoo ends in the checksum
    // bits 1111 where 0101 is due. A phrase that fails its checksum must throw and not yield a
    // secret.
    EXPECT_THROW(
        (void)MiniSecretFromMnemonic("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo", English()),
        MnemonicError);
}

TEST(Ss58, DecodeRefusesDamagedAddresses) {
    const std::string good = "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";
    // Shows that the undamaged address decodes, so the refusals below come from the damage; the
    // lambda in the list also relies on it being valid Base58.
    ASSERT_TRUE(Ss58::Decode(good));
    const std::vector<std::string> bad = {
        "",
        "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQZ",   // checksum
        "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQ",    // short
        "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY1",  // long
        "0GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY",   // '0' is not Base58
        "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQl",   // 'l' is not Base58
        std::string(200, 'z'),
        // A typed '0' for the '1' inside an address: '0' is no Base58 digit, not a zero.
        "5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E0EqRzV",
        // The 35 bytes of a good address, checksum intact, followed by one more byte.
        [&] {
            // An address is one prefix byte, 32 key bytes and 2 checksum bytes. With a 36th byte
            // added those 35 are still correct, so only a check of the total length can refuse it.
            auto raw = *Base58Decode(good);
            raw.push_back(0x00);
            return Base58Encode(raw);
        }(),
    };
    ASSERT_TRUE(Ss58::Decode("5DfhGyQdFobKM8NsWvEeAKk5EQQgYe9AydgJ7rMB6E1EqRzV"));
    for (const auto& a : bad) EXPECT_FALSE(Ss58::Decode(a)) << a;
}

TEST(Base58, LeadingZerosAndKnownText) {
    const std::vector<std::uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(Base58Encode(hello), "Cn8eVZg");
    // Base58 treats the bytes as one big number, in which leading zeros would vanish, so each is
    // written as a 1. The remaining value 1 is the digit 2, which gives 112, and decoding must
    // restore both zeros.
    const std::vector<std::uint8_t> zeros = {0, 0, 1};
    EXPECT_EQ(Base58Encode(zeros), "112");
    EXPECT_EQ(*Base58Decode("112"), zeros);
}

TEST(Hex, ParsesPrefixAndCaseAndRefusesMalformedText) {
    EXPECT_EQ(*HexToBytes("0x00fFaB"), (std::vector<std::uint8_t>{0x00, 0xff, 0xab}));
    EXPECT_EQ(*HexToBytes("00FFab"), (std::vector<std::uint8_t>{0x00, 0xff, 0xab}));
    // Compares an optional with an empty vector, so it passes only if parsing succeeded with no
    // bytes; a refusal would be an empty optional and not equal.
    EXPECT_EQ(HexToBytes(""), std::vector<std::uint8_t>{});
    EXPECT_EQ(HexToBytes("0x"), std::vector<std::uint8_t>{}) << "the prefix alone is no bytes";
    using namespace std::string_view_literals;
    // Odd length, non-digits, spaces and separators (even where they keep the length even),
    // a doubled prefix, and a NUL that a C-string reader would stop at.
    for (std::string_view bad : {"0"sv, "0x0"sv, "abc"sv, "zz"sv, "0xg0"sv, " 00"sv, "00 "sv,
                                 "0x0x00"sv, "0a:b"sv, "00  0a"sv, "0a\0\0"sv, "0-01"sv}) {
        EXPECT_FALSE(HexToBytes(bad)) << bad;
    }
    // The form that fills a caller's buffer needs the text to match its size exactly: six digits
    // for three bytes, the prefix not counted.
    std::uint8_t exact[3] = {};
    EXPECT_TRUE(HexToBytes("0XC0ffee", exact));
    EXPECT_EQ(BytesToHex(exact), "c0ffee");
    std::uint8_t out[2] = {9, 9};
    EXPECT_FALSE(HexToBytes("001122", out));
    // The buffer was preset to 9, so the zero shows that a refused parse clears the output instead
    // of leaving old or half-written bytes.
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(BytesToHex(std::vector<std::uint8_t>{0xab, 0x01}, HexCase::Upper), "AB01");
}

TEST(AccountTest, WatchOnlyAndBuiltAccounts) {
    const MiniSecret mini =
        MiniFromHex("e5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a");
    const KeyPair pair = Sr25519::ExpandMiniSecret(mini);
    // An account made from a public key alone can show its address but has no private key.
    const Account watch(KeyType::Sr25519, pair.publicKey);
    EXPECT_FALSE(watch.HasPrivateKey());
    EXPECT_EQ(watch.GetAddress(), "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY");
    const Account built = Account::Build(KeyType::Sr25519, pair.secretKey.span(), pair.publicKey);
    ASSERT_TRUE(built.HasPrivateKey());
    EXPECT_TRUE(ConstantTimeEqual(built.GetPrivateKey()->span(), pair.secretKey.span()));
    // One byte short of the 64 that an expanded secret key takes, 32 of scalar and 32 of nonce.
    // Build must refuse it by throwing.
    const std::vector<std::uint8_t> shortKey(63, 1);
    EXPECT_THROW((void)Account::Build(KeyType::Sr25519, shortKey, pair.publicKey),
                 std::invalid_argument);
}

TEST(Ed25519Keys, SeedGivesLibsodiumKeyPair) {
    // RFC 8032 test 1.
    const MiniSecret seed =
        MiniFromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    const KeyPair pair = KeyPairFromSeed(KeyType::Ed25519, seed);
    EXPECT_EQ(BytesToHex(pair.publicKey.span()),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    EXPECT_TRUE(IsValidPublicKey(KeyType::Ed25519, pair.publicKey));
}

// The same 32 bytes can be refused for different reasons: 01 followed by zeros is a negative field
// element to ristretto and the identity point to Ed25519, so each row names its key type.
TEST(PublicKeyValidity, RefusedEncodingsByReason) {
    struct Case {
        const char* why;
        KeyType type;
        const char* hex;
    };
    const Case cases[] = {
        {"ristretto identity", KeyType::Sr25519,
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {"ristretto non-canonical (all ff)", KeyType::Sr25519,
         "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
        {"ristretto negative field element (odd)", KeyType::Sr25519,
         "0100000000000000000000000000000000000000000000000000000000000000"},
        {"ed25519 identity (small order)", KeyType::Ed25519,
         "0100000000000000000000000000000000000000000000000000000000000000"},
        {"ed25519 all zero (small order)", KeyType::Ed25519,
         "0000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        PublicKey key;
        ASSERT_TRUE(HexToBytes(c.hex, key.span())) << c.why;
        EXPECT_FALSE(IsValidPublicKey(c.type, key)) << c.why;
    }
    // A key that is known to be good must pass, or a check that refused everything would satisfy
    // the rows above.
    PublicKey alice;
    ASSERT_TRUE(HexToBytes("d43593c715fdd31c61141abd04a99fd6822c8558854ccde39a5684e7a56da27d",
                           alice.span()));
    EXPECT_TRUE(IsValidPublicKey(KeyType::Sr25519, alice));
}
