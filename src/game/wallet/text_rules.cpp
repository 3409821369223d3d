#include "game/wallet/text_rules.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace Game::Wallet {

namespace {

// One decoded character: its code point (negative for an invalid byte) and where it ends.
struct Decoded {
    UChar32 c;
    std::size_t end;
};

Decoded DecodeAt(std::string_view text, std::size_t i) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto pos = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(s, pos, length, c);
    return {c, static_cast<std::size_t>(pos)};
}

bool IsWhite(UChar32 c) {
    return c >= 0 && u_isUWhiteSpace(c);
}

std::size_t Units(UChar32 c) {
    return c > 0xFFFF ? 2 : 1;
}

// Classes of one UTF-16 unit: a supplementary character's surrogates have none.
bool IsBmp(UChar32 c) {
    return c >= 0 && c <= 0xFFFF;
}
bool IsUpper(UChar32 c) {
    return IsBmp(c) && u_charType(c) == U_UPPERCASE_LETTER;
}
bool IsDigit(UChar32 c) {
    return IsBmp(c) && u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}
bool IsLetter(UChar32 c) {
    if (!IsBmp(c)) return false;
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

struct Classes {
    std::size_t units = 0;
    bool upper = false;
    bool digit = false;
    bool symbol = false;  // a unit that is neither a letter nor a digit
};

Classes Classify(std::string_view text) {
    Classes k;
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        const std::size_t n = d.c < 0 ? 1 : Units(d.c);
        k.units += n;
        if (IsUpper(d.c)) k.upper = true;
        if (IsDigit(d.c)) k.digit = true;
        if (!IsLetter(d.c) && !IsDigit(d.c)) k.symbol = true;
        i = d.end;
    }
    return k;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = DecodeAt(text, begin);
        if (!IsWhite(d.c)) break;
        begin = d.end;
    }
    // The end of the last character that is not white space.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const Decoded d = DecodeAt(text, i);
        if (!IsWhite(d.c)) end = d.end;
        i = d.end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::size_t Utf16Length(std::string_view text) {
    return Classify(text).units;
}

bool IsScreenWalletName(std::string_view trimmedName) {
    const Classes k = Classify(trimmedName);
    return k.units > 4 && k.upper && k.digit;
}

bool IsScreenPassword(std::string_view password) {
    const Classes k = Classify(password);
    return k.units > 6 && k.upper && k.digit && k.symbol;
}

bool IsEmailFormat(std::string_view email) {
    if (!email.empty() && email.back() == '\n') email.remove_suffix(1);
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < email.size();) {
        const Decoded d = DecodeAt(email, i);
        if (IsWhite(d.c)) return false;
        if (d.c == '@') {
            if (at != std::string_view::npos) return false;
            at = i;
        }
        i = d.end;
    }
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view domain = email.substr(at + 1);
    // A dot with at least one character before it and one after it.
    for (std::size_t p = 1; p + 1 < domain.size(); ++p)
        if (domain[p] == '.') return true;
    return false;
}

std::vector<std::string> SplitAtSingleSpaces(std::string_view trimmed) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t sp = trimmed.find(' ', start);
        if (sp == std::string_view::npos) {
            pieces.emplace_back(trimmed.substr(start));
            return pieces;
        }
        pieces.emplace_back(trimmed.substr(start, sp - start));
        start = sp + 1;
    }
}

}  // namespace Game::Wallet
