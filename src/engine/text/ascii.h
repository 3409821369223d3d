// Small ASCII-only text helpers shared by every layer: trimming the blanks around a field and
// hex-encoding bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Engine::Ascii {

// `s` without the spaces, tabs, carriage returns and line feeds at either end.
[[nodiscard]] std::string_view Trim(std::string_view s);

enum class HexCase { Lower, Upper };

// Two hex digits per byte, most significant first. The digits are computed without a table
// or a branch on the byte's value, so encoding a secret does not depend on it in time.
[[nodiscard]] std::string HexEncode(std::span<const std::uint8_t> bytes,
                                    HexCase hexCase = HexCase::Lower);
[[nodiscard]] std::string HexEncode(std::string_view bytes, HexCase hexCase = HexCase::Lower);

}  // namespace Engine::Ascii
