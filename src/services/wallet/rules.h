// The keystore library's name and password rules. Text is UTF-8; lengths are counted in
// UTF-16 code units and each character (code point) is judged by its Unicode general
// category, by the engine's text helper (engine/text/unicode.h): a letter outside the Basic
// Multilingual Plane is one letter that counts as two units. Text that is not valid UTF-8
// fails both rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace Services::Keystore {

inline constexpr std::size_t kWalletNameMinLength = 5;
inline constexpr std::size_t kWalletNameMaxLength = 20;
inline constexpr std::size_t kPasswordMinLength = 8;
inline constexpr std::size_t kPasswordMaxLength = 20;

// 5 to 20 units, each a Unicode letter (Lu, Ll, Lt, Lm, Lo), a decimal digit (Nd) or "_".
[[nodiscard]] bool IsValidWalletName(std::string_view name);

// 8 to 20 units with at least one upper-case letter (Lu), one lower-case letter (Ll) and
// one decimal digit (Nd). Any other character is allowed; no symbol is required.
[[nodiscard]] bool IsValidPassword(std::string_view password);

}  // namespace Services::Keystore
