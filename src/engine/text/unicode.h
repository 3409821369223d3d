// Unicode text helpers for the rules that check what a player types: strict UTF-8 decoding,
// lengths in UTF-16 units, and character classes (white space, decimal digits, letters and
// their case). Letter classes come from the C library's UTF-8 tables; ASCII only when those
// tables are missing.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace Engine::Unicode {

struct CodePoint {
    char32_t value;
    std::size_t offset;  // byte offset in the text
    std::size_t length;  // bytes
};

// Nothing for malformed text (overlong forms, surrogates, out of range, cut short).
std::optional<std::vector<CodePoint>> DecodeUtf8(std::string_view text);
int Utf16Length(const std::vector<CodePoint>& cps);

bool IsWhiteSpace(char32_t c);    // Unicode White_Space
bool IsDecimalDigit(char32_t c);  // category Nd
bool IsLetter(char32_t c);        // a letter that is not a digit
bool IsUpper(char32_t c);
bool IsLower(char32_t c);

}  // namespace Engine::Unicode
