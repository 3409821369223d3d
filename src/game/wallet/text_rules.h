// The wallet screens' own input rules, judged as the screens' players type. Text is UTF-8;
// lengths count UTF-16 code units and classes are Unicode general categories judged per
// character (code point) by the engine's text helper (engine/text/unicode.h), so a letter
// outside the Basic Multilingual Plane is one letter that counts as two units. Text that is
// not well-formed UTF-8 fails every rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Game::Wallet {

// The text without leading and trailing Unicode white space.
[[nodiscard]] std::string TrimWhiteSpace(std::string_view text);

// Length in UTF-16 code units (a byte that is not well-formed UTF-8 counts as one).
[[nodiscard]] std::size_t Utf16Length(std::string_view text);

// Wallet name on the create and import screens: the trimmed text has more than 4 units, an
// upper-case letter (Lu) and a decimal digit (Nd). Any other character is allowed.
[[nodiscard]] bool IsScreenWalletName(std::string_view trimmedName);

// Password on the create screen: more than 6 units, an upper-case letter, a decimal digit and
// a character that is neither a letter nor a decimal digit (a blank counts).
[[nodiscard]] bool IsScreenPassword(std::string_view password);

// E-mail format "^[^@\s]+@[^@\s]+\.[^@\s]+$": one at sign, no white space, a dot with text on
// both sides after the at sign. As with that pattern's end anchor, one final line feed is
// accepted.
[[nodiscard]] bool IsEmailFormat(std::string_view email);

// The phrase field of the import screen: the trimmed text split at single spaces (empty
// pieces kept).
[[nodiscard]] std::vector<std::string> SplitAtSingleSpaces(std::string_view trimmed);

}  // namespace Game::Wallet
