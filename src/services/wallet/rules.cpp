#include "services/wallet/rules.h"

#include "engine/text/unicode.h"

namespace Services::Keystore {

using Engine::Unicode::ForEachUnit;
using Engine::Unicode::Unit;

bool IsValidWalletName(std::string_view name) {
    std::size_t units = 0;
    bool allowed = true;
    const bool wellFormed = ForEachUnit(name, [&](const Unit& u) {
        ++units;
        allowed = allowed && (u.classes.letter || u.classes.digit || u.value == u'_');
    });
    return wellFormed && allowed && units >= kWalletNameMinLength && units <= kWalletNameMaxLength;
}

bool IsValidPassword(std::string_view password) {
    // Judged in place: no copy of the password is made.
    std::size_t units = 0;
    bool upper = false, lower = false, digit = false;
    const bool wellFormed = ForEachUnit(password, [&](const Unit& u) {
        ++units;
        upper = upper || u.classes.upper;
        lower = lower || u.classes.lower;
        digit = digit || u.classes.digit;
    });
    return wellFormed && units >= kPasswordMinLength && units <= kPasswordMaxLength && upper &&
           lower && digit;
}

}  // namespace Services::Keystore
