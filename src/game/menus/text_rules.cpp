/*
 * Trims menu text and tests sign-up passwords in one pass over their characters.
 */
#include "game/menus/text_rules.h"

#include "engine/text/unicode.h"

namespace Menus {

using Engine::Unicode::Character;

std::string Trim(std::string_view text) {
    return std::string(Engine::Unicode::TrimWhiteSpace(text));
}

bool MeetsSignUpPasswordRule(std::string_view password) {
    std::size_t units = 0;
    bool upper = false, lower = false, digit = false, other = false;
    const bool wellFormed = Engine::Unicode::ForEachCharacter(password, [&](const Character& u) {
        // A character beyond U+FFFF counts as two units: Abcde1 plus one such emoji makes 6 + 2 =
        // 8 and passes.
        units += u.units;
        upper = upper || u.classes.upper;
        lower = lower || u.classes.lower;
        digit = digit || u.classes.digit;
        // A letter without case sets none of the four flags.
        other = other || !(u.classes.letter || u.classes.digit);
    });
    return wellFormed && units >= 8 && units <= 30 && upper && lower && digit && other;
}

}  // namespace Menus
