// Every rule that judges typed text, against characters at the edges of the classes: each
// probe puts one character into a text that the rule accepts or refuses on that character's
// class alone, so the rules can only agree with the classes below (and with one another).
#include "game/menus/text_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/wallet/text_rules.h"
#include "services/cloud/account_rules.h"
#include "services/wallet/rules.h"

namespace {

// A character's classes as the rules count them: Unicode general categories of the code point,
// also beyond U+FFFF, where a character counts two UTF-16 units towards a length.
struct Char {
    // Printed after the rule's name when a check fails. All pairs share the same assertion lines,
    // so this text is what tells one character from another.
    const char* id;
    // The character as UTF-8 bytes. The malformed rows hold bytes that decode to no character,
    // written as \x escapes. The string is built from a literal, so a zero byte would end it
    // early.
    std::string text;
    // The table below fills these by position, so their order must not change. Upper and lower are
    // set in addition to letter: a capital is `true, true`, while a title-case letter sets letter
    // alone.
    bool letter = false, upper = false, lower = false, digit = false, white = false;
    // Stands last so that ordinary rows can leave it out. A malformed row has to spell out the
    // five class flags as false to reach it.
    bool wellFormed = true;
};

// Pairs one rule, wrapped so that a single character decides the outcome, with the class that
// should decide it.
struct Probe {
    const char* rule;
    std::function<bool(const std::string&)> accepts;  // x: the character under test
    // Consulted for well-formed characters only; the loop below short-circuits past it for the
    // others.
    std::function<bool(const Char&)> expected;
};

// A symbol is whatever is neither letter nor digit, so white space, combining marks and roman
// numerals count too. "Abcdefg1" followed by U+00A0 is therefore expected to meet the sign-up
// rule.
bool Symbol(const Char& c) {
    return !c.letter && !c.digit;
}

}  // namespace

TEST(TextRulesAcrossTheGame, ClassEveryCharacterAlike) {
    // Several rows sit where the general category and Unicode's derived properties disagree:
    // U+00AA and U+02B0 have the Lowercase property without being Ll, U+2160 has Uppercase without
    // being Lu, and U+0345 is Alphabetic though a mark. A rule built on those properties would
    // fail here. The pair encoded half by half is D83A DD00, which in UTF-16 would be U+1E900, the
    // Adlam capital above; as UTF-8 it must still be refused.
    const Char chars[] = {
        {"U+01C5 title-case Lt", "\u01C5", true},
        {"U+00AA feminine ordinal Lo", "\u00AA", true},
        {"U+02B0 modifier Lm", "\u02B0", true},
        {"U+0345 combining mark Mn", "\u0345"},
        {"U+2160 roman numeral Nl", "\u2160"},
        {"U+FF21 full-width A Lu", "\uFF21", true, true},
        {"U+1D400 bold A Lu beyond the BMP", "\U0001D400", true, true},
        {"U+1E900 Adlam capital Lu", "\U0001E900", true, true},
        {"U+1E922 Adlam small Ll", "\U0001E922", true, false, true},
        {"U+20000 CJK ideograph Lo", "\U00020000", true},
        {"U+1D7CF bold digit one Nd", "\U0001D7CF", false, false, false, true},
        {"U+11F50 Kawi digit Nd", "\U00011F50", false, false, false, true},
        {"U+1F600 emoji So", "\U0001F600"},
        {"U+0660 Arabic-Indic zero Nd", "\u0660", false, false, false, true},
        {"U+00A0 no-break space", "\u00A0", false, false, false, false, true},
        {"U+3000 ideographic space", "\u3000", false, false, false, false, true},
        {"stray continuation byte", "\x80", false, false, false, false, false, false},
        {"encoded surrogate", "\xED\xA0\x80", false, false, false, false, false, false},
        {"encoded low surrogate", "\xED\xBF\xBF", false, false, false, false, false, false},
        {"surrogate pair encoded half by half", "\xED\xA0\xBA\xED\xB4\x80", false, false, false,
         false, false, false},
        {"cut-short sequence", "\xE2\x82", false, false, false, false, false, false},
    };
    using S = const std::string&;
    // The fixed part of each text meets every demand except the one under test, and its length
    // must stay within the limits whether x adds one unit or two. For example "abcd" + x has 5 or
    // 6 units, and a keystore name needs 5, so length never decides. The trim probes put x on both
    // sides, so "a" comes back only if both ends are stripped.
    const Probe probes[] = {
        // Sign-up on the menu: 8-30 units, upper, lower, digit and a symbol.
        {"menu sign-up: upper", [](S x) { return Menus::MeetsSignUpPasswordRule(x + "bcdefg1!"); },
         [](const Char& c) { return c.upper; }},
        {"menu sign-up: lower", [](S x) { return Menus::MeetsSignUpPasswordRule("ABCDEFG1!" + x); },
         [](const Char& c) { return c.lower; }},
        {"menu sign-up: digit", [](S x) { return Menus::MeetsSignUpPasswordRule("Abcdefgh!" + x); },
         [](const Char& c) { return c.digit; }},
        {"menu sign-up: symbol", [](S x) { return Menus::MeetsSignUpPasswordRule("Abcdefg1" + x); },
         Symbol},
        {"menu trim", [](S x) { return Menus::Trim(x + "a" + x) == "a"; },
         [](const Char& c) { return c.white; }},
        // Cloud accounts.
        {"cloud user name", [](S x) { return Services::Cloud::IsValidUsername("abc" + x); },
         [](const Char& c) { return c.letter || c.digit; }},
        {"cloud password: upper",
         [](S x) { return Services::Cloud::IsValidPassword(x + "bcdefg1"); },
         [](const Char& c) { return c.upper; }},
        {"cloud password: lower",
         [](S x) { return Services::Cloud::IsValidPassword("ABCDEFG1" + x); },
         [](const Char& c) { return c.lower; }},
        {"cloud password: digit",
         [](S x) { return Services::Cloud::IsValidPassword("Abcdefgh" + x); },
         [](const Char& c) { return c.digit; }},
        {"cloud player name", [](S x) { return Services::Cloud::IsValidPlayerName(x); },
         [](const Char& c) { return !c.white; }},
        // The keystore.
        {"keystore name", [](S x) { return Services::Keystore::IsValidWalletName("abcd" + x); },
         [](const Char& c) { return c.letter || c.digit; }},
        {"keystore password: upper",
         [](S x) { return Services::Keystore::IsValidPassword(x + "bcdefg1"); },
         [](const Char& c) { return c.upper; }},
        {"keystore password: lower",
         [](S x) { return Services::Keystore::IsValidPassword("ABCDEFG1" + x); },
         [](const Char& c) { return c.lower; }},
        {"keystore password: digit",
         [](S x) { return Services::Keystore::IsValidPassword("Abcdefgh" + x); },
         [](const Char& c) { return c.digit; }},
        // The wallet screens.
        {"screen wallet name: upper",
         [](S x) { return Game::Wallet::IsScreenWalletName(x + "bcd1"); },
         [](const Char& c) { return c.upper; }},
        {"screen wallet name: digit",
         [](S x) { return Game::Wallet::IsScreenWalletName("Abcd" + x); },
         [](const Char& c) { return c.digit; }},
        {"screen password: upper",
         [](S x) { return Game::Wallet::IsScreenPassword(x + "bcdef1!"); },
         [](const Char& c) { return c.upper; }},
        {"screen password: digit",
         [](S x) { return Game::Wallet::IsScreenPassword("Abcdef!" + x); },
         [](const Char& c) { return c.digit; }},
        {"screen password: symbol",
         [](S x) { return Game::Wallet::IsScreenPassword("Abcdef1" + x); }, Symbol},
        {"screen e-mail", [](S x) { return Game::Wallet::IsEmailFormat("a" + x + "@b.c"); },
         [](const Char& c) { return !c.white; }},
        {"screen trim", [](S x) { return Game::Wallet::TrimWhiteSpace(x + "a" + x) == "a"; },
         [](const Char& c) { return c.white; }},
    };
    for (const Char& c : chars)
        for (const Probe& p : probes) {
            // Text that is not well-formed fails every rule, and nothing throws.
            const bool expected = c.wellFormed && p.expected(c);
            // Starts as the wrong answer: if the rule throws, the assignment never happens and the
            // comparison below fails as well, instead of passing by chance.
            bool accepted = !expected;
            EXPECT_NO_THROW(accepted = p.accepts(c.text)) << p.rule << " / " << c.id;
            EXPECT_EQ(accepted, expected) << p.rule << " / " << c.id;
        }
    // The case the sign-up got wrong: a title-case letter is no upper-case letter.
    EXPECT_FALSE(Menus::MeetsSignUpPasswordRule("\u01C5bcdefg1!"));
}

// Lengths stay in UTF-16 units while classes come from code points: a character beyond U+FFFF
// is one character that counts two units towards every limit.
TEST(TextRulesAcrossTheGame, CountCharactersBeyondTheBmpAsTwoUnits) {
    // Four bytes, one code point, two UTF-16 units, so each way of counting gives a different
    // length. "Abc" + adlam is 7 bytes, 4 code points and 5 units: counting code points would
    // refuse it as too short. With 18 letters before it the text is 22 bytes but 20 units, and
    // counting bytes would refuse it as too long.
    const std::string adlam = "\U0001E900";  // Lu, two units
    const struct {
        const char* id;
        // Takes the rule by its bare name, which compiles only while that name has a single
        // overload.
        std::function<bool(const std::string&)> rule;
        // In the rows named after a length, the text already has the classes its rule asks for, so
        // only the length can decide. The capital often comes from adlam alone: in "bcdefgh1" +
        // ten x + adlam (8 + 10 + 2 = 20 units) nothing else is upper-case.
        std::string text;
        bool accepted;
    } cases[] = {
        {"keystore name of 5 units", Services::Keystore::IsValidWalletName, "Abc" + adlam, true},
        {"keystore name of 4 units", Services::Keystore::IsValidWalletName, "Ab" + adlam, false},
        {"keystore name of 20 units", Services::Keystore::IsValidWalletName,
         std::string(18, 'a') + adlam, true},
        {"keystore name of 21 units", Services::Keystore::IsValidWalletName,
         std::string(19, 'a') + adlam, false},
        {"keystore password of 20 units", Services::Keystore::IsValidPassword,
         "bcdefgh1" + std::string(10, 'x') + adlam, true},
        {"keystore password of 21 units", Services::Keystore::IsValidPassword,
         "bcdefgh1" + std::string(11, 'x') + adlam, false},
        {"cloud user name of 3 units", Services::Cloud::IsValidUsername, "a" + adlam, true},
        {"cloud user name of 21 units", Services::Cloud::IsValidUsername,
         std::string(19, 'a') + adlam, false},
        {"cloud password of 8 units", Services::Cloud::IsValidPassword, "bcde1" + adlam + "x",
         true},
        {"cloud password of 7 units", Services::Cloud::IsValidPassword, "bcd1" + adlam + "x",
         false},
        {"cloud player name of 50 units", Services::Cloud::IsValidPlayerName,
         std::string(48, 'a') + adlam, true},
        {"cloud player name of 51 units", Services::Cloud::IsValidPlayerName,
         std::string(49, 'a') + adlam, false},
        {"sign-up of 8 units", Menus::MeetsSignUpPasswordRule, adlam + "bcd1!x", true},
        {"sign-up of 7 units", Menus::MeetsSignUpPasswordRule, adlam + "bc1!x", false},
        {"sign-up of 30 units", Menus::MeetsSignUpPasswordRule,
         adlam + "bcd1!" + std::string(23, 'x'), true},
        {"sign-up of 31 units", Menus::MeetsSignUpPasswordRule,
         adlam + "bcd1!" + std::string(24, 'x'), false},
        {"screen wallet name of 5 units", Game::Wallet::IsScreenWalletName, adlam + "b1x", true},
        {"screen wallet name of 4 units", Game::Wallet::IsScreenWalletName, adlam + "b1", false},
        {"screen password of 7 units", Game::Wallet::IsScreenPassword, adlam + "b1!xx", true},
        {"screen password of 6 units", Game::Wallet::IsScreenPassword, adlam + "b1!x", false},
        // Whole texts as players type them.
        {"sign-up with an Adlam capital", Menus::MeetsSignUpPasswordRule, adlam + "bcdefg1!", true},
        {"sign-up with a bold digit", Menus::MeetsSignUpPasswordRule, "Abcdefgh\U0001D7CF!", true},
        {"sign-up whose only non-ASCII is a letter", Menus::MeetsSignUpPasswordRule,
         "Abcdefg1\U0001E922", false},
        {"keystore name ending in a letter beyond the BMP", Services::Keystore::IsValidWalletName,
         "Alice1\U0001E922", true},
        {"keystore name beginning with one", Services::Keystore::IsValidWalletName,
         adlam + "lice1", true},
    };
    // Uses EXPECT, so one wrong limit does not hide the cases after it.
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.text), c.accepted) << c.id;
}

// A text whose last character is cut short is malformed, whatever bytes follow it in memory.
TEST(TextRulesAcrossTheGame, RefuseATextCutInsideACharacter) {
    // Nine ASCII characters with an upper-case letter, a lower-case one, a digit and a symbol,
    // then the letter: 11 bytes, 10 units. The classes are met without the last letter, so losing
    // it cannot be what makes a rule refuse.
    const std::string whole = "Abcdefg1!\xD0\x96";  // ends in a Cyrillic letter, two bytes
    // Ends after the lead byte D0, while 96 still lies just behind it in `whole`. A decoder that
    // trusts the lead byte's length instead of the view's size would read on and see a complete
    // letter. The view borrows from `whole`, which must stay alive and unchanged.
    const std::string_view cut(whole.data(), whole.size() - 1);
    // The control: the uncut text passes, so the refusal on the next line comes from the cut
    // alone.
    EXPECT_TRUE(Services::Keystore::IsValidPassword(std::string_view(whole)));
    EXPECT_FALSE(Services::Keystore::IsValidPassword(cut));
    EXPECT_FALSE(Services::Cloud::IsValidPassword(cut));
    EXPECT_FALSE(Menus::MeetsSignUpPasswordRule(cut));
    EXPECT_FALSE(Game::Wallet::IsScreenPassword(cut));
    // Nine ASCII units plus one for the lone D0. Counting does not reject malformed text, and the
    // cut text is as long as the whole one, so a length check cannot stand in for the
    // well-formedness check.
    EXPECT_EQ(Game::Wallet::Utf16Length(cut), 10u) << "the stray byte counts as one unit";
}
