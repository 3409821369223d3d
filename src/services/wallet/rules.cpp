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
    return Engine::Unicode::HasPasswordShape(password, kPasswordMinLength, kPasswordMaxLength);
}

}  // namespace Services::Keystore
