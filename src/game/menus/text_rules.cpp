#include "game/menus/text_rules.h"

#include "engine/text/unicode.h"

namespace Menus {

using namespace Engine::Unicode;

std::string Trim(std::string_view text) {
    auto cps = DecodeUtf8(text);
    if (!cps) return std::string(text);
    std::size_t first = 0, last = cps->size();
    while (first < last && IsWhiteSpace((*cps)[first].value)) ++first;
    while (last > first && IsWhiteSpace((*cps)[last - 1].value)) --last;
    if (first == last) return {};
    const std::size_t begin = (*cps)[first].offset;
    const std::size_t end = (*cps)[last - 1].offset + (*cps)[last - 1].length;
    return std::string(text.substr(begin, end - begin));
}

bool MeetsSignUpPasswordRule(std::string_view password) {
    auto cps = DecodeUtf8(password);
    if (!cps) return false;
    int units = 0;
    bool upper = false, lower = false, digit = false, other = false;
    for (const CodePoint& cp : *cps) {
        units += cp.value >= 0x10000 ? 2 : 1;
        const bool isDigit = IsDecimalDigit(cp.value);
        upper = upper || IsUpper(cp.value);
        lower = lower || IsLower(cp.value);
        digit = digit || isDigit;
        other = other || (!isDigit && !IsLetter(cp.value));
    }
    return units >= 8 && units <= 30 && upper && lower && digit && other;
}

}  // namespace Menus
