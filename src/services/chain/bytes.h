// Fixed-size byte types with named sizes, and secret buffers that wipe themselves.
// Public values (keys, addresses' payloads) use FixedBytes; anything that must not outlive
// its use (entropy, mini secrets, expanded secret keys) uses SecretBytes / SecureBuffer,
// which are cleared with sodium_memzero when destroyed or overwritten.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Services::Chain {

// Clears memory in a way the optimiser cannot drop (sodium_memzero).
void SecureWipe(void* data, std::size_t size) noexcept;
// Compares in time independent of the contents (sodium_memcmp). Sizes must match.
[[nodiscard]] bool ConstantTimeEqual(std::span<const std::uint8_t> a,
                                     std::span<const std::uint8_t> b) noexcept;

template <std::size_t N>
class FixedBytes {
public:
    static constexpr std::size_t kSize = N;

    FixedBytes() { bytes_.fill(0); }
    explicit FixedBytes(std::span<const std::uint8_t, N> src) {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = src[i];
    }
    // Copies exactly N bytes; nullopt when the size differs.
    [[nodiscard]] static std::optional<FixedBytes> FromSpan(std::span<const std::uint8_t> src) {
        if (src.size() != N) return std::nullopt;
        FixedBytes out;
        for (std::size_t i = 0; i < N; ++i) out.bytes_[i] = src[i];
        return out;
    }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return N; }
    std::span<std::uint8_t, N> span() { return std::span<std::uint8_t, N>(bytes_); }
    std::span<const std::uint8_t, N> span() const {
        return std::span<const std::uint8_t, N>(bytes_);
    }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

    friend bool operator==(const FixedBytes& a, const FixedBytes& b) {
        return a.bytes_ == b.bytes_;
    }

private:
    std::array<std::uint8_t, N> bytes_;
};

// Like FixedBytes, but wiped on destruction and on assignment; not comparable with ==
// (use ConstantTimeEqual on span()).
template <std::size_t N>
class SecretBytes {
public:
    static constexpr std::size_t kSize = N;

    SecretBytes() { bytes_.fill(0); }
    explicit SecretBytes(std::span<const std::uint8_t, N> src) {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = src[i];
    }
    [[nodiscard]] static std::optional<SecretBytes> FromSpan(std::span<const std::uint8_t> src) {
        if (src.size() != N) return std::nullopt;
        SecretBytes out;
        for (std::size_t i = 0; i < N; ++i) out.bytes_[i] = src[i];
        return out;
    }
    SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
    SecretBytes& operator=(const SecretBytes& other) {
        if (this != &other) bytes_ = other.bytes_;
        return *this;
    }
    ~SecretBytes() { SecureWipe(bytes_.data(), N); }

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return N; }
    std::span<std::uint8_t, N> span() { return std::span<std::uint8_t, N>(bytes_); }
    std::span<const std::uint8_t, N> span() const {
        return std::span<const std::uint8_t, N>(bytes_);
    }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::array<std::uint8_t, N> bytes_;
};

// Variable-length secret bytes (entropy, decrypted text); wiped on destruction.
class SecureBuffer {
public:
    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t size) : bytes_(size, 0) {}
    explicit SecureBuffer(std::span<const std::uint8_t> src) : bytes_(src.begin(), src.end()) {}
    SecureBuffer(const SecureBuffer& other) : bytes_(other.bytes_) {}
    SecureBuffer(SecureBuffer&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecureBuffer& operator=(SecureBuffer other) noexcept {
        Wipe();
        bytes_.swap(other.bytes_);
        return *this;
    }
    ~SecureBuffer() { Wipe(); }

    // Grows or shrinks; bytes given up are wiped first.
    void resize(std::size_t size);
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::span<std::uint8_t> span() { return bytes_; }
    std::span<const std::uint8_t> span() const { return bytes_; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

private:
    void Wipe() noexcept { SecureWipe(bytes_.data(), bytes_.size()); }
    std::vector<std::uint8_t> bytes_;
};

// A std::string that is wiped when destroyed (hex text of a seed, a password copy).
class SecureString {
public:
    SecureString() = default;
    explicit SecureString(std::string_view text) : text_(text) {}
    SecureString(const SecureString&) = delete;
    SecureString& operator=(const SecureString&) = delete;
    ~SecureString() { SecureWipe(text_.data(), text_.size()); }
    std::string& str() { return text_; }
    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }

private:
    std::string text_;
};

// Size-named byte types of the chain library.
inline constexpr std::size_t kMiniSecretBytes = 32;
inline constexpr std::size_t kSecretKeyBytes = 64;  // 32-byte scalar key, then 32-byte nonce
inline constexpr std::size_t kPublicKeyBytes = 32;
using MiniSecret = SecretBytes<kMiniSecretBytes>;
using SecretKey = SecretBytes<kSecretKeyBytes>;
using PublicKey = FixedBytes<kPublicKeyBytes>;

// Hex text <-> bytes. Decoding accepts an optional "0x"/"0X" prefix and either case; it
// refuses odd length and non-hex characters (nullopt).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text);
// Decodes into a buffer of exactly out.size() bytes; false on any mismatch (out is then zeroed).
[[nodiscard]] bool HexToBytes(std::string_view text, std::span<std::uint8_t> out);
enum class HexCase { Lower, Upper };
[[nodiscard]] std::string BytesToHex(std::span<const std::uint8_t> bytes,
                                     HexCase hexCase = HexCase::Lower);

}  // namespace Services::Chain
