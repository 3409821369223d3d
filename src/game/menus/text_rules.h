// Text rules of the menu's inputs: white-space trimming and the sign-up password rule, on
// UTF-8 text with lengths counted in UTF-16 code units and classes judged per character (code
// point) by the engine's text helper (engine/text/unicode.h).
#pragma once

#include <string>
#include <string_view>

namespace Menus {

// The text without leading and trailing Unicode white space. Bytes that are not well-formed
// UTF-8 are not white space and stay.
std::string Trim(std::string_view text);

// The sign-up rule: 8 to 30 UTF-16 units, at least one upper-case letter, one lower-case
// letter, one decimal digit and one character that is neither a letter nor a decimal digit.
// Malformed UTF-8 never passes.
bool MeetsSignUpPasswordRule(std::string_view password);

}  // namespace Menus
