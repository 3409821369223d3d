#include "engine/text/ascii.h"

namespace Engine::Ascii {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// The digit for a nibble 0..15: '0'..'9', then 'a'..'f' (or 'A'..'F'). (9 - n) >> 8 is all
// ones exactly when n > 9, so the letter offset is added without a branch.
char HexDigit(unsigned n, char ten) {
    const unsigned letter = ((9u - n) >> 8) & static_cast<unsigned>(ten - '0' - 10);
    return static_cast<char>('0' + n + letter);
}

template <class Byte>
std::string Encode(std::span<const Byte> bytes, HexCase hexCase) {
    const char ten = hexCase == HexCase::Upper ? 'A' : 'a';
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const Byte b : bytes) {
        const auto u = static_cast<unsigned>(static_cast<unsigned char>(b));
        out.push_back(HexDigit(u >> 4, ten));
        out.push_back(HexDigit(u & 0x0fu, ten));
    }
    return out;
}

}  // namespace

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

std::string HexEncode(std::span<const std::uint8_t> bytes, HexCase hexCase) {
    return Encode(bytes, hexCase);
}

std::string HexEncode(std::string_view bytes, HexCase hexCase) {
    return Encode(std::span<const char>(bytes.data(), bytes.size()), hexCase);
}

}  // namespace Engine::Ascii
