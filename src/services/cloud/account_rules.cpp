#include "services/cloud/account_rules.h"

#include "engine/text/unicode.h"

namespace Services::Cloud {

using Engine::Unicode::ForEachUnit;
using Engine::Unicode::Unit;

namespace {

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool IsValidUsername(std::string_view username) {
    int units = 0;
    bool allowed = true;
    const bool wellFormed = ForEachUnit(username, [&](const Unit& u) {
        ++units;
        const char16_t c = u.value;
        allowed = allowed && (u.classes.letter || u.classes.digit || c == u'_' || c == u'.' ||
                              c == u'-' || c == u'@');
    });
    return wellFormed && allowed && units >= kUsernameMinLength && units <= kUsernameMaxLength;
}

bool IsValidPassword(std::string_view password) {
    return Engine::Unicode::HasPasswordShape(password, kPasswordMinLength, kPasswordMaxLength);
}

bool IsValidPlayerName(std::string_view name) {
    int units = 0;
    bool control = false, blank = true;
    const bool wellFormed = ForEachUnit(name, [&](const Unit& u) {
        ++units;
        control = control || IsControl(u.value);
        // The zero-width space is no white space, but shows as nothing just the same.
        blank = blank && (u.classes.white || u.value == u'\u200B');
    });
    return wellFormed && units >= 1 && units <= kPlayerNameMaxLength && !control && !blank;
}

}  // namespace Services::Cloud
