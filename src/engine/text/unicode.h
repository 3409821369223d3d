// The one place that says what a typed character is, for every rule that checks what a
// player types (wallet names and passwords, the sign-up password, cloud account names):
// strict UTF-8 decoding, lengths in UTF-16 code units, white-space trimming and the Unicode
// general categories, answered by ICU.
//
// Classes, judged per code point (a character beyond U+FFFF is one character of its own
// category), while lengths are counted in UTF-16 code units (such a character counts two):
//   letter     Lu, Ll, Lt, Lm, Lo      upper-case   Lu      lower-case   Ll
//   digit      Nd                      white space  the White_Space property (Zs, Zl, Zp,
//                                      U+0009-U+000D, U+0085), as trimming and "\s" use it
// So U+1E900 (an Adlam capital letter, Lu) is one upper-case letter two units long, and
// U+1D7CF (a bold digit one, Nd) one decimal digit two units long, in every rule alike.
//
// Text that is not well-formed UTF-8 (a stray or missing continuation byte, an overlong
// form, an encoded surrogate, beyond U+10FFFF) fails every rule: ForEachCharacter answers
// false. Nothing here throws, and nothing copies the text (a password is judged in place).
#pragma once

#include <cstddef>
#include <string_view>

namespace Engine::Unicode {

struct Classes {
    bool letter = false;
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool white = false;
};

// The classes of one code point (none for a surrogate code point or beyond U+10FFFF).
Classes ClassesOf(char32_t codePoint);

// One code point decoded at `pos`; on success `pos` moves past it. False (and `pos` left
// alone) when the bytes there are not well-formed UTF-8.
bool DecodeNext(std::string_view text, std::size_t& pos, char32_t& codePoint);

struct Character {
    char32_t codePoint;
    std::size_t units;  // its length in UTF-16 code units: 1, or 2 beyond U+FFFF
    Classes classes;
};

// Calls fn(Character) for every code point of the text, in order. Returns false, having
// stopped, at the first byte that is not well-formed UTF-8; true otherwise.
template <class Fn>
bool ForEachCharacter(std::string_view text, Fn&& fn) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        if (!DecodeNext(text, pos, cp)) return false;
        fn(Character{cp, cp < 0x10000 ? std::size_t{1} : std::size_t{2}, ClassesOf(cp)});
    }
    return true;
}

bool IsWellFormedUtf8(std::string_view text);

// Length in UTF-16 code units. A byte that is not part of well-formed UTF-8 counts as one
// unit, as the replacement character it would be shown as.
std::size_t Utf16Length(std::string_view text);

// The password shape every rule on a typed password shares: well-formed UTF-8 of `minUnits`
// to `maxUnits` UTF-16 units with at least one upper-case letter, one lower-case letter and
// one decimal digit. Any other character is allowed; none is required. Each rule keeps its
// own limits and its own texts.
bool HasPasswordShape(std::string_view text, std::size_t minUnits, std::size_t maxUnits);

// The text without leading and trailing white space. Bytes that are not well-formed UTF-8
// are not white space: they stay, and so does what lies between them.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace Engine::Unicode
