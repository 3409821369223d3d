/*
 * Runs the user name, password and player name rules over tables of named cases. Each row pairs a
 * text with the expected verdict, and a mismatch prints the row's id while the loop goes on to the
 * next. Many rows sit just inside or outside a limit, and lengths count UTF-16 units, so a
 * character above U+FFFF counts as two.
 */
#include "services/cloud/account_rules.h"

#include <gtest/gtest.h>

#include <string>

using namespace Services::Cloud;

namespace {

struct Case {
    const char* id;
    std::string text;
    bool valid;
};

TEST(CloudAccountRules, UserNames) {
    // Accepted lengths run from 3 to 20 units: U+1D400 with 18 letters makes 20, with 19 it makes
    // 21. "ab" with a combining accent has three units too, so it is refused for the mark, not for
    // its length.
    const Case cases[] = {
        {"wallet-min-5", "abcde", true},
        {"wallet-max-20", std::string(20, 'a'), true},
        {"service-min-3", "abc", true},
        {"too-short", "ab", false},
        {"too-long", std::string(21, 'a'), false},
        {"underscore-digits", "Miner_2024", true},
        {"email-like", "jo.doe-1@x", true},
        {"cyrillic-letters", "Пётр_Иванов", true},
        {"cjk-letters", "勇者のタワー", true},
        {"arabic-indic-digits", "abc\u0661\u0662", true},
        {"blank", "ab cd", false},
        {"hash", "name#1", false},
        {"slash", "a/b/c", false},
        {"control", std::string("abc\x01", 4), false},
        {"combining-mark-only", "ab\u0301", false},
        {"bad-utf8", "abc\xff", false},
        {"surrogate-utf8", "abc\xed\xa0\x80", false},
        {"astral-letter-is-a-letter-of-two-units", std::string("\U0001D400") + std::string(18, 'a'),
         true},
        {"21-units-with-astral", std::string("\U0001D400") + std::string(19, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUsername(c.text), c.valid) << c.id;
}

TEST(CloudAccountRules, Passwords) {
    // The prefix "Aa1" supplies an upper-case letter, a lower-case letter and a digit, so length
    // alone decides those rows: 3 + 27 = 30 passes, 31 fails.
    const Case cases[] = {
        {"wallet-rule-8-no-symbol", "Abcdefg1", true},
        {"menu-rule-with-symbol", "Abcdef1!", true},
        {"seven", "Abcde1!", false},
        {"thirty", "Aa1" + std::string(27, 'x'), true},
        {"thirty-one", "Aa1" + std::string(28, 'x'), false},
        {"no-upper", "abcdefg1", false},
        {"no-lower", "ABCDEFG1", false},
        {"no-digit", "Abcdefgh!", false},
        {"unicode-cases", "ÄÖÜäöü12", true},
        {"greek-cases", "Ωmega\u03c9xy7", true},
        {"arabic-indic-digit", "Abcdefg\u0661", true},
        {"spaces-allowed", "Ab 1 cdef", true},
        {"bad-utf8", "Abcdefg1\xc0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidPassword(c.text), c.valid) << c.id;
}

TEST(CloudAccountRules, PlayerNames) {
    // U+1F3F0 takes two units, so 48 more letters reach the limit of 50. The tilde (U+007E) and
    // the no-break space (U+00A0) are the neighbours of the refused controls U+007F to U+009F.
    const Case cases[] = {
        {"default", "Player", true},
        {"wallet-name", "Miner_2024", true},
        {"one-unit", "P", true},
        {"with-space", "Big Boss", true},
        {"empty", "", false},
        {"blank", "   ", false},
        {"fifty", std::string(50, 'p'), true},
        {"fifty-one", std::string(51, 'p'), false},
        {"fifty-units-with-astral", std::string("\U0001F3F0") + std::string(48, 'p'), true},
        {"fifty-one-units-with-astral", std::string("\U0001F3F0") + std::string(49, 'p'), false},
        {"no-break-and-ideographic-spaces", "\u00A0\u3000", false},
        {"zero-width-space", "\u200B", false},
        {"newline", "a\nb", false},
        {"delete", "a\x7Fz", false},
        {"last-c1-control", "a\u009Fz", false},
        {"tilde-before-delete", "a~b", true},
        {"no-break-space-after-c1", "a\u00A0z", true},
        {"bad-utf8", "\xff", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidPlayerName(c.text), c.valid) << c.id;
}

}  // namespace
