/*
 * Checks user names, passwords and player names against the length and character rules. The two
 * name checks gather their findings in one walk over the characters and decide at the end, while
 * the password check is delegated to the shared text helper.
 */
#include "services/cloud/account_rules.h"

#include "engine/text/unicode.h"

namespace Services::Cloud {

using Engine::Unicode::Character;
using Engine::Unicode::ForEachCharacter;

namespace {

// Covers the C0 controls, DEL and the C1 range 0x80 to 0x9F.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool IsValidUsername(std::string_view username) {
    int units = 0;
    bool allowed = true;
    const bool wellFormed = ForEachCharacter(username, [&](const Character& ch) {
        // Length adds up code units, not characters: two letters outside the basic plane count 4
        // and meet the minimum of 3.
        units += static_cast<int>(ch.units);
        const char32_t c = ch.codePoint;
        allowed = allowed && (ch.classes.letter || ch.classes.digit || c == U'_' || c == U'.' ||
                              c == U'-' || c == U'@');
    });
    return wellFormed && allowed && units >= kUsernameMinLength && units <= kUsernameMaxLength;
}

bool IsValidPassword(std::string_view password) {
    return Engine::Unicode::HasPasswordShape(password, kPasswordMinLength, kPasswordMaxLength);
}

bool IsValidPlayerName(std::string_view name) {
    int units = 0;
    // blank starts true and one visible character clears it for good; an empty name is refused by
    // the unit count as well.
    bool control = false, blank = true;
    const bool wellFormed = ForEachCharacter(name, [&](const Character& c) {
        units += static_cast<int>(c.units);
        control = control || IsControl(c.codePoint);
        // The zero-width space is no white space, but shows as nothing just the same.
        blank = blank && (c.classes.white || c.codePoint == U'\u200B');
    });
    return wellFormed && units >= 1 && units <= kPlayerNameMaxLength && !control && !blank;
}

}  // namespace Services::Cloud
