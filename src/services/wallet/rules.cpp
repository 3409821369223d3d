/*
 * Checks wallet names and passwords against the length and character rules in the header.
 */
#include "services/wallet/rules.h"

#include "engine/text/unicode.h"

namespace Services::Keystore {

using Engine::Unicode::Character;
using Engine::Unicode::ForEachCharacter;

bool IsValidWalletName(std::string_view name) {
    std::size_t units = 0;
    bool allowed = true;
    const bool wellFormed = ForEachCharacter(name, [&](const Character& c) {
        units += c.units;
        allowed = allowed && (c.classes.letter || c.classes.digit || c.codePoint == U'_');
    });
    // Length is tested after the whole walk, on UTF-16 units: five ASCII letters pass, four fail,
    // and an empty name fails on its 0 units.
    return wellFormed && allowed && units >= kWalletNameMinLength && units <= kWalletNameMaxLength;
}

bool IsValidPassword(std::string_view password) {
    return Engine::Unicode::HasPasswordShape(password, kPasswordMinLength, kPasswordMaxLength);
}

}  // namespace Services::Keystore
