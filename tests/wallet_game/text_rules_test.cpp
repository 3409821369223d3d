// The wallet screens' own input rules.
#include "game/wallet/text_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace Game::Wallet;

// Runs tables of inputs through the wallet screens' text checks and compares each answer with the
// expected one. Each row carries a label, the input as UTF-8 bytes and the verdict. The trimming
// and phrase-splitting tests compare results directly instead.
struct RuleCase {
    const char* id;
    const char* text;
    bool expected;
};

// "Abcd1" and "Ab1c" both hold a capital and a digit, so only the step from five characters to
// four separates them.
TEST(ScreenRules, WalletName) {
    const RuleCase cases[] = {
        {"five with upper and digit", "Abcd1", true},
        {"four", "Ab1c", false},
        {"no upper-case letter", "abcdefgh123", false},
        {"no digit", "Abcdefgh", false},
        {"thirty with spaces inside", "Hero 1 of the long wallet name", true},
        {"non-Latin upper-case letter", "\xD0\x96\xD0\xB8\xD0\xB2\x31\x32", true},  // Жив12
        {"Arabic-Indic digit counts as a digit", "Abcd\xD9\xA3", true},
        {"upper-case letter beyond the BMP", "\xF0\x9D\x90\x80xyz1", true},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the id tells which row failed.
    for (const RuleCase& c : cases) EXPECT_EQ(IsScreenWalletName(c.text), c.expected) << c.id;
}

TEST(ScreenRules, TrimmingUsesUnicodeWhiteSpace) {
    EXPECT_EQ(TrimWhiteSpace("  Hero1 \t\n"), "Hero1");
    EXPECT_EQ(TrimWhiteSpace("\xC2\xA0Hero1\xE3\x80\x80"),
              "Hero1");  // no-break and ideographic spaces
    EXPECT_EQ(TrimWhiteSpace("a b"), "a b");
    EXPECT_EQ(TrimWhiteSpace(" \t "), "");
    // The character takes four UTF-8 bytes but a surrogate pair in UTF-16, hence 2 rather than 4
    // or 1.
    EXPECT_EQ(Utf16Length("\xF0\x9D\x90\x80"), 2u);
}

// "Abcde1!" has seven characters and passes, "Abcd1!" has six and fails.
TEST(ScreenRules, CreatePassword) {
    const RuleCase cases[] = {
        {"seven with upper, digit, symbol", "Abcde1!", true},
        {"six", "Abcd1!", false},
        {"no symbol", "Abcdef12", false},
        {"blank counts as symbol", "Abc de1", true},
        {"no upper-case letter", "abcde1!x", false},
        {"no digit", "Abcdef!x", false},
    };
    for (const RuleCase& c : cases) EXPECT_EQ(IsScreenPassword(c.text), c.expected) << c.id;
}

TEST(ScreenRules, EmailFormat) {
    const RuleCase cases[] = {
        {"shortest", "a@b.c", true},
        {"ordinary", "player.one@example.org", true},
        {"final line feed accepted by the end anchor", "a@b.c\n", true},
        {"two final line feeds", "a@b.c\n\n", false},
        {"no dot after the at sign", "a@bc", false},
        {"dot at the end only", "a@bc.", false},
        {"dot right after the at sign only", "a@.bc", false},
        {"second at sign", "a@b@c.d", false},
        {"blank inside", "a b@c.d", false},
        {"leading blank", " a@b.c", false},
        {"empty local part", "@b.c", false},
        {"no-break space", "a@b.c\xC2\xA0", false},
    };
    for (const RuleCase& c : cases) EXPECT_EQ(IsEmailFormat(c.text), c.expected) << c.id;
}

TEST(ScreenRules, PhraseSplitKeepsEmptyPieces) {
    // Three blanks give four pieces; the doubled blank leaves an empty one in between.
    EXPECT_EQ(SplitAtSingleSpaces("ab cd  efg"), (std::vector<std::string>{"ab", "cd", "", "efg"}));
    // A line feed does not separate, so "a\nb" stays one piece.
    EXPECT_EQ(SplitAtSingleSpaces("a\nb c").size(), 2u);
    EXPECT_EQ(SplitAtSingleSpaces("").size(), 1u);
}

}  // namespace
