#include "services/cloud/account_rules.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Services::Cloud {
namespace {

// Decodes UTF-8; nothing for malformed text (overlong forms, surrogates, out of range).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 0;
        if (len == 0 || i + len > s.size()) return std::nullopt;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += len;
    }
    return out;
}

int Utf16Length(const std::vector<char32_t>& cps) {
    int n = 0;
    for (char32_t c : cps) n += c >= 0x10000 ? 2 : 1;
    return n;
}

// First code point of every run of ten decimal digits (Unicode category Nd) outside ASCII.
constexpr std::array<char32_t, 65> kDigitZeros{
    0x660,   0x6f0,   0x7c0,   0x966,   0x9e6,   0xa66,   0xae6,   0xb66,   0xbe6,   0xc66,
    0xce6,   0xd66,   0xde6,   0xe50,   0xed0,   0xf20,   0x1040,  0x1090,  0x17e0,  0x1810,
    0x1946,  0x19d0,  0x1a80,  0x1a90,  0x1b50,  0x1bb0,  0x1c40,  0x1c50,  0xa620,  0xa8d0,
    0xa900,  0xa9d0,  0xa9f0,  0xaa50,  0xabf0,  0xff10,  0x104a0, 0x10d30, 0x11066, 0x110f0,
    0x11136, 0x111d0, 0x112f0, 0x11450, 0x114d0, 0x11650, 0x116c0, 0x11730, 0x118e0, 0x11950,
    0x11c50, 0x11d50, 0x11da0, 0x16a60, 0x16ac0, 0x16b50, 0x1d7ce, 0x1d7d8, 0x1d7e2, 0x1d7ec,
    0x1d7f6, 0x1e140, 0x1e2f0, 0x1e950, 0x1fbf0};

bool IsDecimalDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return true;
    auto it = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
    return it != kDigitZeros.begin() && c - *(it - 1) < 10;
}

// Unicode letter classes from the C library's UTF-8 character tables (one locale object for
// the process, never freed); ASCII only when the tables are missing.
class LetterClasses {
public:
    LetterClasses() : loc_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    bool IsLetter(char32_t c) const {
        if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
        return loc_ != locale_t{} && iswalpha_l(static_cast<wint_t>(c), loc_) && !IsDecimalDigit(c);
    }
    bool IsUpper(char32_t c) const {
        if (c < 0x80) return c >= U'A' && c <= U'Z';
        return loc_ != locale_t{} && iswupper_l(static_cast<wint_t>(c), loc_);
    }
    bool IsLower(char32_t c) const {
        if (c < 0x80) return c >= U'a' && c <= U'z';
        return loc_ != locale_t{} && iswlower_l(static_cast<wint_t>(c), loc_);
    }

private:
    locale_t loc_;
};

const LetterClasses& Letters() {
    static const LetterClasses classes;
    return classes;
}

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool IsValidUsername(std::string_view username) {
    auto cps = DecodeUtf8(username);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < kUsernameMinLength || len > kUsernameMaxLength) return false;
    return std::all_of(cps->begin(), cps->end(), [](char32_t c) {
        return Letters().IsLetter(c) || IsDecimalDigit(c) || c == U'_' || c == U'.' || c == U'-' ||
               c == U'@';
    });
}

bool IsValidPassword(std::string_view password) {
    auto cps = DecodeUtf8(password);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < kPasswordMinLength || len > kPasswordMaxLength) return false;
    const auto& l = Letters();
    bool upper = std::any_of(cps->begin(), cps->end(), [&](char32_t c) { return l.IsUpper(c); });
    bool lower = std::any_of(cps->begin(), cps->end(), [&](char32_t c) { return l.IsLower(c); });
    bool digit = std::any_of(cps->begin(), cps->end(), IsDecimalDigit);
    return upper && lower && digit;
}

bool IsValidPlayerName(std::string_view name) {
    auto cps = DecodeUtf8(name);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < 1 || len > kPlayerNameMaxLength) return false;
    if (std::any_of(cps->begin(), cps->end(), IsControl)) return false;
    return std::any_of(cps->begin(), cps->end(), [](char32_t c) {
        return !(c == U' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B));
    });
}

}  // namespace Services::Cloud
