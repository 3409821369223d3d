// The cloud account rules that sign-up and the player-name update enforce. Lengths count UTF-16
// code units and classes are judged per character (code point), by the same text helper as the
// game's own text rules (engine/text/unicode.h); text must be valid UTF-8.
//
// User name: 3 to 20 units; each character a letter or decimal digit of any script, or one of
//   "_", ".", "-", "@". Compared without regard to ASCII case ("Alice" and "alice" are one name).
// Password: 8 to 30 units, with at least one upper-case letter, one lower-case letter and one
//   decimal digit (any script). Symbols are allowed and not required.
// Player name: 1 to 50 units, no control characters, not blank (white space and zero-width
//   spaces only).
//
// Every wallet name and password that the keystore rules accept (5-20 letters, digits, "_";
// 8-20 with upper, lower, digit) passes here, so a created wallet can always become an account.
#pragma once

#include <string_view>

namespace Services::Cloud {

inline constexpr int kUsernameMinLength = 3;
inline constexpr int kUsernameMaxLength = 20;
inline constexpr int kPasswordMinLength = 8;
inline constexpr int kPasswordMaxLength = 30;
inline constexpr int kPlayerNameMaxLength = 50;

[[nodiscard]] bool IsValidUsername(std::string_view username);
[[nodiscard]] bool IsValidPassword(std::string_view password);
[[nodiscard]] bool IsValidPlayerName(std::string_view name);

}  // namespace Services::Cloud
