/*
 * Folds A-Z byte by byte, independent of the locale, for both the key and the comparison.
 */
#include "services/cloud/usernames.h"

#include <algorithm>

namespace Services::Cloud {

namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string UsernameKey(std::string_view username) {
    std::string key(username);
    std::transform(key.begin(), key.end(), key.begin(), FoldAscii);
    return key;
}

bool SameUsername(std::string_view a, std::string_view b) {
    // Sizes go first because this form of std::equal reads `b` for as long as `a` runs.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace Services::Cloud
