#include "engine/text/unicode.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>

namespace Engine::Unicode {

std::optional<std::vector<CodePoint>> DecodeUtf8(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t len = b < 0x80           ? 1
                                : (b >> 5) == 0x6  ? 2
                                : (b >> 4) == 0xE  ? 3
                                : (b >> 3) == 0x1E ? 4
                                                   : 0;
        if (len == 0 || i + len > s.size()) return std::nullopt;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr std::array<char32_t, 5> kMin{0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
}

int Utf16Length(const std::vector<CodePoint>& cps) {
    int n = 0;
    for (const CodePoint& c : cps) n += c.value >= 0x10000 ? 2 : 1;
    return n;
}

bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {
// First code point of every run of ten decimal digits (category Nd) outside ASCII.
constexpr std::array<char32_t, 65> kDigitZeros{
    0x660,   0x6f0,   0x7c0,   0x966,   0x9e6,   0xa66,   0xae6,   0xb66,   0xbe6,   0xc66,
    0xce6,   0xd66,   0xde6,   0xe50,   0xed0,   0xf20,   0x1040,  0x1090,  0x17e0,  0x1810,
    0x1946,  0x19d0,  0x1a80,  0x1a90,  0x1b50,  0x1bb0,  0x1c40,  0x1c50,  0xa620,  0xa8d0,
    0xa900,  0xa9d0,  0xa9f0,  0xaa50,  0xabf0,  0xff10,  0x104a0, 0x10d30, 0x11066, 0x110f0,
    0x11136, 0x111d0, 0x112f0, 0x11450, 0x114d0, 0x11650, 0x116c0, 0x11730, 0x118e0, 0x11950,
    0x11c50, 0x11d50, 0x11da0, 0x16a60, 0x16ac0, 0x16b50, 0x1d7ce, 0x1d7d8, 0x1d7e2, 0x1d7ec,
    0x1d7f6, 0x1e140, 0x1e2f0, 0x1e950, 0x1fbf0};

// One locale object for the process, never freed.
locale_t Utf8Locale() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return loc;
}
}  // namespace

bool IsDecimalDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return true;
    auto it = std::upper_bound(kDigitZeros.begin(), kDigitZeros.end(), c);
    return it != kDigitZeros.begin() && c - *(it - 1) < 10;
}

bool IsLetter(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
    return Utf8Locale() != locale_t{} && iswalpha_l(static_cast<wint_t>(c), Utf8Locale()) &&
           !IsDecimalDigit(c);
}

bool IsUpper(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z';
    return Utf8Locale() != locale_t{} && iswupper_l(static_cast<wint_t>(c), Utf8Locale());
}

bool IsLower(char32_t c) {
    if (c < 0x80) return c >= U'a' && c <= U'z';
    return Utf8Locale() != locale_t{} && iswlower_l(static_cast<wint_t>(c), Utf8Locale());
}

}  // namespace Engine::Unicode
