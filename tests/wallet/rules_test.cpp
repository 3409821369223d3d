// The wallet-name and password rules, as tables of accepted and refused inputs.
#include "services/wallet/rules.h"

#include <gtest/gtest.h>

using Services::Keystore::IsValidPassword;
using Services::Keystore::IsValidWalletName;

// Runs the wallet-name and password rules over tables of inputs, each with its expected verdict
// and a reason printed on failure. The rows sit on both sides of each limit: 5 to 20 units for
// names, 8 to 20 for passwords. Length counts UTF-16 units, not bytes or letters, and text that is
// not valid UTF-8 is refused.
TEST(WalletNameRule, Table) {
    struct Case {
        const char* name;
        bool valid;
        const char* why;
    };
    // Four CJK letters take 12 bytes but count as 4 and are refused, while "abc" plus one letter
    // beyond the BMP counts as 3 + 2 = 5 and passes.
    const Case cases[] = {
        {"abcd", false, "4 characters"},
        {"abcde", true, "5 characters"},
        {"abcdefghij0123456789", true, "20 characters"},
        {"abcdefghij0123456789x", false, "21 characters"},
        {"", false, "empty"},
        {"my wallet", false, "blank"},
        {"my-wallet", false, "hyphen"},
        {"my.wallet", false, "dot"},
        {"../etc/x", false, "path"},
        {"my_wallet_1", true, "underscore and digit"},
        {"12345", true, "digits only"},
        {"\xd0\x9a\xd0\xbe\xd1\x88\xd0\xb5\xd0\xbb\xd1\x91\xd0\xba", true, "Cyrillic letters"},
        {"\xe9\x92\xb1\xe5\x8c\x85\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89", true, "CJK letters (5)"},
        {"\xe9\x92\xb1\xe5\x8c\x85\xe4\xb8\x80\xe4\xba\x8c", false, "CJK letters (4)"},
        {"caf\xc3\xa9s", true, "Latin letter with accent"},
        {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5", true, "Arabic-Indic decimal digits"},
        {"abcd\xe2\x85\xa0", false, "Roman numeral is not a decimal digit"},
        {"abc\xf0\x9d\x90\x80", true, "a letter beyond the BMP is a letter of two units"},
        {"wallet\xe2\x82\xac", false, "currency symbol"},
        {"abcd\x80", false, "invalid UTF-8"},
        {"abc\xc0\xafz", false, "overlong UTF-8"},
        {"abcde\n", false, "line break"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidWalletName(c.name), c.valid) << c.why;
    // The explicit length keeps the NUL inside the view. Built from a plain C string it would end
    // at "abc" and be refused for its length instead.
    EXPECT_FALSE(IsValidWalletName(std::string_view("abc\0de", 6))) << "embedded NUL";
}

TEST(PasswordRule, Table) {
    struct Case {
        const char* password;
        bool valid;
        const char* why;
    };
    // The two emoji rows differ by one x: 7 + 2 + 12 = 21 is refused, 7 + 2 + 11 = 20 passes.
    const Case cases[] = {
        {"Abcde1x", false, "7 characters"},
        {"Abcdef1x", true, "8 characters with upper, lower, digit"},
        {"Abcdefghij123456789x", true, "20 characters"},
        {"Abcdefghij123456789xy", false, "21 characters"},
        {"abcdefg1", false, "no upper-case letter"},
        {"ABCDEFG1", false, "no lower-case letter"},
        {"Abcdefgh", false, "no digit"},
        {"", false, "empty"},
        {"Ab1 !@#$%^&*", true, "symbols and a blank are allowed"},
        {"\xc3\x84\xc3\xb6\xd9\xa1xxxxx", true, "Unicode upper, lower and Arabic-Indic digit"},
        {"Abcdef1\xf0\x9f\x98\x80xxxxxxxxxxxx", false, "emoji counts as two units: 21"},
        {"Abcdef1\xf0\x9f\x98\x80xxxxxxxxxxx", true, "emoji counts as two units: 20"},
        {"Abcdef1\xff", false, "invalid UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidPassword(c.password), c.valid) << c.why;
}
