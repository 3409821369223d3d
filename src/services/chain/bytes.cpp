#include "services/chain/bytes.h"

#include <sodium.h>

namespace Services::Chain {

void SecureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) sodium_memzero(data, size);
}

bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void SecureBuffer::resize(std::size_t size) {
    if (size < bytes_.size()) SecureWipe(bytes_.data() + size, bytes_.size() - size);
    if (size > bytes_.capacity()) {
        // Reallocation would leave a copy behind: move through a fresh buffer and wipe the old.
        std::vector<std::uint8_t> grown(size, 0);
        for (std::size_t i = 0; i < bytes_.size(); ++i) grown[i] = bytes_[i];
        Wipe();
        bytes_.swap(grown);
        return;
    }
    bytes_.resize(size, 0);
}

namespace {

std::string_view StripPrefix(std::string_view text) {
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    return text;
}

}  // namespace

bool HexToBytes(std::string_view text, std::span<std::uint8_t> out) {
    text = StripPrefix(text);
    if (text.size() != out.size() * 2) {
        SecureWipe(out.data(), out.size());
        return false;
    }
    if (out.empty()) return true;  // sodium_hex2bin wants a buffer even for no bytes
    // sodium_hex2bin runs in time independent of the digits, so a secret's hex text does not
    // leak through timing. Without an end pointer it fails unless every character was part of
    // a digit pair; with the length checked above that fills `out` exactly.
    std::size_t written = 0;
    if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written,
                       nullptr) != 0 ||
        written != out.size()) {
        SecureWipe(out.data(), out.size());
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text) {
    const std::string_view digits = StripPrefix(text);
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out(digits.size() / 2);
    if (!HexToBytes(digits, out)) return std::nullopt;
    return out;
}

std::string BytesToHex(std::span<const std::uint8_t> bytes, HexCase hexCase) {
    return Engine::Ascii::HexEncode(bytes, hexCase);
}

}  // namespace Services::Chain
