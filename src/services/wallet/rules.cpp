#include "services/wallet/rules.h"

#include <unicode/uchar.h>

#include <vector>

#include "services/chain/bytes.h"

namespace Services::Keystore {

namespace {

// UTF-8 to UTF-16 code units; false for malformed, overlong or surrogate encodings.
bool ToUtf16(std::string_view text, std::vector<char16_t>& out) {
    out.clear();
    out.reserve(text.size());  // never reallocates, so no stray copy of a password is left
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t len = 0;
        if (b0 < 0x80) {
            cp = b0;
            len = 1;
        } else if ((b0 & 0xe0) == 0xc0) {
            cp = b0 & 0x1f;
            len = 2;
        } else if ((b0 & 0xf0) == 0xe0) {
            cp = b0 & 0x0f;
            len = 3;
        } else if ((b0 & 0xf8) == 0xf0) {
            cp = b0 & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3f);
        }
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (v & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return true;
}

// The category of one UTF-16 unit; surrogate halves are their own category.
int8_t Category(char16_t unit) {
    return u_charType(static_cast<UChar32>(unit));
}

bool IsLetter(int8_t c) {
    return c == U_UPPERCASE_LETTER || c == U_LOWERCASE_LETTER || c == U_TITLECASE_LETTER ||
           c == U_MODIFIER_LETTER || c == U_OTHER_LETTER;
}

}  // namespace

bool IsValidWalletName(std::string_view name) {
    std::vector<char16_t> units;
    if (!ToUtf16(name, units)) return false;
    if (units.size() < kWalletNameMinLength || units.size() > kWalletNameMaxLength) return false;
    for (char16_t u : units) {
        const int8_t c = Category(u);
        if (!(IsLetter(c) || c == U_DECIMAL_DIGIT_NUMBER || u == u'_')) return false;
    }
    return true;
}

bool IsValidPassword(std::string_view password) {
    std::vector<char16_t> units;
    const bool ok = ToUtf16(password, units);
    bool upper = false, lower = false, digit = false;
    if (ok && units.size() >= kPasswordMinLength && units.size() <= kPasswordMaxLength) {
        for (char16_t u : units) {
            const int8_t c = Category(u);
            upper = upper || c == U_UPPERCASE_LETTER;
            lower = lower || c == U_LOWERCASE_LETTER;
            digit = digit || c == U_DECIMAL_DIGIT_NUMBER;
        }
    }
    // The units are a copy of the password: clear them.
    Chain::SecureWipe(units.data(), units.size() * sizeof(char16_t));
    return ok && upper && lower && digit;
}

}  // namespace Services::Keystore
