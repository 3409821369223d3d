#include "services/cloud/account_rules.h"

#include "engine/text/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Services::Cloud {
namespace {

using Engine::Unicode::CodePoint;
using Engine::Unicode::DecodeUtf8;
using Engine::Unicode::IsDecimalDigit;
using Engine::Unicode::Utf16Length;

bool IsDigit(const CodePoint& c) { return IsDecimalDigit(c.value); }

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

bool IsValidUsername(std::string_view username) {
    auto cps = DecodeUtf8(username);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < kUsernameMinLength || len > kUsernameMaxLength) return false;
    return std::all_of(cps->begin(), cps->end(), [](const CodePoint& cp) {
        const char32_t c = cp.value;
        return Engine::Unicode::IsLetter(c) || IsDecimalDigit(c) || c == U'_' || c == U'.' ||
               c == U'-' || c == U'@';
    });
}

bool IsValidPassword(std::string_view password) {
    auto cps = DecodeUtf8(password);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < kPasswordMinLength || len > kPasswordMaxLength) return false;
    bool upper = std::any_of(cps->begin(), cps->end(),
                             [](const CodePoint& c) { return Engine::Unicode::IsUpper(c.value); });
    bool lower = std::any_of(cps->begin(), cps->end(),
                             [](const CodePoint& c) { return Engine::Unicode::IsLower(c.value); });
    bool digit = std::any_of(cps->begin(), cps->end(), IsDigit);
    return upper && lower && digit;
}

bool IsValidPlayerName(std::string_view name) {
    auto cps = DecodeUtf8(name);
    if (!cps) return false;
    int len = Utf16Length(*cps);
    if (len < 1 || len > kPlayerNameMaxLength) return false;
    if (std::any_of(cps->begin(), cps->end(), [](const CodePoint& c) { return IsControl(c.value); }))
        return false;
    return std::any_of(cps->begin(), cps->end(), [](const CodePoint& cp) {
        const char32_t c = cp.value;
        return !(c == U' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B));
    });
}

}  // namespace Services::Cloud
