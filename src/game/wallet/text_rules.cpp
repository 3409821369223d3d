/*
 * Judges typed text by walking its characters through the engine's Unicode helper. The name and
 * password rules share one Summary and differ in the length and classes they ask for. The e-mail
 * rule makes its own walk for white space and then searches bytes, which works because '@' and '.'
 * are ASCII and never occur inside a longer UTF-8 sequence.
 */
#include "game/wallet/text_rules.h"

#include "engine/text/unicode.h"

namespace Game::Wallet {

namespace {

using Engine::Unicode::Character;

struct Summary {
    bool wellFormed = false;
    std::size_t units = 0;
    bool upper = false;
    bool digit = false;
    bool symbol = false;  // a character that is neither a letter nor a digit
};

Summary Summarise(std::string_view text) {
    Summary k;
    // The flags only ever turn on, so one matching character anywhere is enough. When the walk
    // reports ill-formed text, the callers reject it whatever was counted.
    k.wellFormed = Engine::Unicode::ForEachCharacter(text, [&k](const Character& u) {
        k.units += u.units;
        k.upper = k.upper || u.classes.upper;
        k.digit = k.digit || u.classes.digit;
        k.symbol = k.symbol || !(u.classes.letter || u.classes.digit);
    });
    return k;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view text) {
    return std::string(Engine::Unicode::TrimWhiteSpace(text));
}

std::size_t Utf16Length(std::string_view text) {
    return Engine::Unicode::Utf16Length(text);
}

bool IsScreenWalletName(std::string_view trimmedName) {
    const Summary k = Summarise(trimmedName);
    // "Abcd1" passes with 5 units, 'A' and '1'; "Abc1" has only 4 units and fails.
    return k.wellFormed && k.units > 4 && k.upper && k.digit;
}

bool IsScreenPassword(std::string_view password) {
    const Summary k = Summarise(password);
    // "Abcde1!" passes with 7 units; without the '!' it fails on both length and symbol.
    return k.wellFormed && k.units > 6 && k.upper && k.digit && k.symbol;
}

bool IsEmailFormat(std::string_view email) {
    // Removes one line feed at most; a second one stays in the text and fails the white space
    // test.
    if (!email.empty() && email.back() == '\n') email.remove_suffix(1);
    // No white space anywhere, and the text is well-formed.
    bool white = false;
    if (!Engine::Unicode::ForEachCharacter(
            email, [&white](const Character& c) { white = white || c.classes.white; }) ||
        white)
        return false;
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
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
        // Two spaces in a row give an empty piece: "a  b" becomes "a", "", "b". Empty text gives
        // one empty piece, so the result always has an element.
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
