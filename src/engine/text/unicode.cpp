/*
 * Strict UTF-8 decoding and the text rules built on it. DecodeNext is the single step underneath:
 * ForEachCharacter pairs it with ClassesOf for the well-formedness and password checks, which give
 * up at the first bad byte. Utf16Length and TrimWhiteSpace run their own loop instead, so that
 * they can step over a bad byte and go on. Nothing is kept between calls.
 */
#include "engine/text/unicode.h"

#include <unicode/uchar.h>

namespace Engine::Unicode {

Classes ClassesOf(char32_t codePoint) {
    Classes k;
    // Tested before the cast: UChar32 is signed, so a very large char32_t would turn negative.
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return k;
    const auto c = static_cast<UChar32>(codePoint);
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
            k.letter = k.upper = true;
            break;
        case U_LOWERCASE_LETTER:
            k.letter = k.lower = true;
            break;
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            k.letter = true;
            break;
        case U_DECIMAL_DIGIT_NUMBER:
            k.digit = true;
            break;
        default:
            break;
    }
    // Asked apart from the category, because a tab or line feed is a control character and falls
    // to the default case above, yet is white space.
    k.white = u_isUWhiteSpace(c) != 0;
    return k;
}

bool DecodeNext(std::string_view s, std::size_t& pos, char32_t& codePoint) {
    if (pos >= s.size()) return false;
    const auto b = static_cast<unsigned char>(s[pos]);
    // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
    // or 0xF8 and above gives 0.
    const std::size_t len = b < 0x80           ? 1
                            : (b >> 5) == 0x6  ? 2
                            : (b >> 4) == 0xE  ? 3
                            : (b >> 3) == 0x1E ? 4
                                               : 0;
    // Since pos < size, the subtraction cannot wrap, and a sequence cut off by the end of the text
    // fails before any byte past it is read.
    if (len == 0 || len > s.size() - pos) return false;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[pos + k]);
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Smallest value that needs each length, indexed by len; C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    codePoint = cp;
    pos += len;
    return true;
}

bool IsWellFormedUtf8(std::string_view text) {
    return ForEachCharacter(text, [](const Character&) {});
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        if (DecodeNext(text, pos, cp)) {
            units += cp >= 0x10000 ? 2 : 1;
        } else {
            ++units;
            // DecodeNext left pos alone, so without this step the loop would never end. A lone E2
            // 82 therefore counts two units.
            ++pos;
        }
    }
    return units;
}

bool HasPasswordShape(std::string_view text, std::size_t minUnits, std::size_t maxUnits) {
    // Judged in place: no copy of the password is made.
    std::size_t units = 0;
    bool upper = false, lower = false, digit = false;
    const bool wellFormed = ForEachCharacter(text, [&](const Character& u) {
        units += u.units;
        upper = upper || u.classes.upper;
        lower = lower || u.classes.lower;
        digit = digit || u.classes.digit;
    });
    // Empty text is well-formed but has no letters or digit, so it fails even when minUnits is 0.
    return wellFormed && units >= minUnits && units <= maxUnits && upper && lower && digit;
}

std::string_view TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0, end = 0;  // end: after the last character that is not white space
    bool leading = true;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        bool white = false;
        if (DecodeNext(text, pos, cp))
            white = ClassesOf(cp).white;
        else
            ++pos;
        // For " a b ", begin stops at 1 and end at 4, leaving "a b"; the inner blank moves
        // neither. All-white text leaves end at 0, which gives the empty view.
        if (white) {
            if (leading) begin = pos;
        } else {
            leading = false;
            end = pos;
        }
    }
    return end > begin ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace Engine::Unicode
