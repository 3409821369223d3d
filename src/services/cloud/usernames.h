// How the account store tells user names apart: ASCII letters without regard to case, every
// other character exactly as given. This is SQLite's NOCASE collation, which the accounts
// table declares on its user names, so "Good1" and "GOOD1" are one account while "Émile1" and
// "émile1", or "𞤀lice1" and "𞤢lice1", are two. Code that must know beforehand whether the
// store will take a name as another account's (a wallet name about to become one) compares
// with these, never with a case folding of its own.
#pragma once

#include <string>
#include <string_view>

namespace Services::Cloud {

// `username` with the ASCII letters A-Z in lower case and every other byte kept.
[[nodiscard]] std::string UsernameKey(std::string_view username);

// True when the account store takes `a` and `b` for one user name.
[[nodiscard]] bool SameUsername(std::string_view a, std::string_view b);

}  // namespace Services::Cloud
