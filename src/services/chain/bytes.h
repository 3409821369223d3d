// Fixed-size byte types with named sizes, and secret buffers that wipe themselves.
// Public values (keys, addresses' payloads) use FixedBytes; anything that must not outlive
// its use (entropy, mini secrets, expanded secret keys) uses SecretBytes / SecureBuffer,
// which are cleared with sodium_memzero when destroyed or overwritten. Both fixed-size kinds
// are one template, SizedBytes, that differ only in their wipe policy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/text/ascii.h"

namespace Services::Chain {

// Clears memory in a way the optimiser cannot drop (sodium_memzero).
void SecureWipe(void* data, std::size_t size) noexcept;
// Compares in time independent of the contents (sodium_memcmp). Sizes must match.
[[nodiscard]] bool ConstantTimeEqual(std::span<const std::uint8_t> a,
                                     std::span<const std::uint8_t> b) noexcept;

// Wipe policies of SizedBytes. A public value (a key, an address payload, an IV) keeps its
// bytes on release and compares with ==. A secret is wiped with sodium_memzero when destroyed
// (assignment overwrites the same storage) and has no ==, whose early exit would leak through
// timing: compare secrets with ConstantTimeEqual on span().
struct KeepOnRelease {
    static constexpr bool kWipe = false;
};
struct WipeOnRelease {
    static constexpr bool kWipe = true;
};

// The inline array of a secret: wiped when destroyed. (A separate type rather than a
// constrained destructor, which not every compiler the project builds with supports.)
template <std::size_t N>
struct WipedArray : std::array<std::uint8_t, N> {
    WipedArray() = default;
    WipedArray(const WipedArray&) = default;
    WipedArray& operator=(const WipedArray&) = default;
    ~WipedArray() { SecureWipe(this->data(), N); }
};

// Exactly N bytes held inline, zero until filled.
template <std::size_t N, class WipePolicy>
class SizedBytes {
public:
    static constexpr std::size_t kSize = N;

    SizedBytes() { bytes_.fill(0); }
    explicit SizedBytes(std::span<const std::uint8_t, N> src) {
        for (std::size_t i = 0; i < N; ++i) bytes_[i] = src[i];
    }
    // Copies exactly N bytes; nullopt when the size differs.
    [[nodiscard]] static std::optional<SizedBytes> FromSpan(std::span<const std::uint8_t> src) {
        if (src.size() != N) return std::nullopt;
        SizedBytes out;
        for (std::size_t i = 0; i < N; ++i) out.bytes_[i] = src[i];
        return out;
    }
    SizedBytes(const SizedBytes&) = default;
    SizedBytes& operator=(const SizedBytes&) = default;

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    static constexpr std::size_t size() { return N; }
    std::span<std::uint8_t, N> span() { return std::span<std::uint8_t, N>(bytes_.data(), N); }
    std::span<const std::uint8_t, N> span() const {
        return std::span<const std::uint8_t, N>(bytes_.data(), N);
    }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

    bool operator==(const SizedBytes& other) const requires(!WipePolicy::kWipe) {
        return bytes_ == other.bytes_;
    }

private:
    std::conditional_t<WipePolicy::kWipe, WipedArray<N>, std::array<std::uint8_t, N>> bytes_;
};

template <std::size_t N>
using FixedBytes = SizedBytes<N, KeepOnRelease>;
template <std::size_t N>
using SecretBytes = SizedBytes<N, WipeOnRelease>;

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

// Wipes an object it does not own when the scope ends, on every way out (an early return, an
// exception, a routine destroyed while suspended): a std::string has its characters wiped and
// is cleared; any other trivially copyable object (an array of word indices) has its whole
// storage wiped. Use it for secrets that must live in an ordinary object for a while.
template <class T>
class WipeOnExit {
    static_assert(std::is_same_v<T, std::string> || std::is_trivially_copyable_v<T>,
                  "WipeOnExit wipes strings and trivially copyable objects only");

public:
    explicit WipeOnExit(T& target) noexcept : target_(target) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() {
        if constexpr (std::is_same_v<T, std::string>) {
            SecureWipe(target_.data(), target_.size());
            target_.clear();
        } else {
            SecureWipe(&target_, sizeof target_);
        }
    }

private:
    T& target_;
};

// Size-named byte types of the chain library.
inline constexpr std::size_t kMiniSecretBytes = 32;
inline constexpr std::size_t kSecretKeyBytes = 64;  // 32-byte scalar key, then 32-byte nonce
inline constexpr std::size_t kPublicKeyBytes = 32;
using MiniSecret = SecretBytes<kMiniSecretBytes>;
using SecretKey = SecretBytes<kSecretKeyBytes>;
using PublicKey = FixedBytes<kPublicKeyBytes>;

// Hex text <-> bytes. Decoding accepts an optional "0x"/"0X" prefix and either case; it
// refuses odd length and non-hex characters (nullopt). Secrets are read through it, so it is
// libsodium's constant-time decoder; encoding is the runtime's one encoder, which is
// branch-free already (upper case is what the keystore format writes).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> HexToBytes(std::string_view text);
// Decodes into a buffer of exactly out.size() bytes; false on any mismatch (out is then zeroed).
[[nodiscard]] bool HexToBytes(std::string_view text, std::span<std::uint8_t> out);
using HexCase = Engine::Ascii::HexCase;
[[nodiscard]] std::string BytesToHex(std::span<const std::uint8_t> bytes,
                                     HexCase hexCase = HexCase::Lower);

}  // namespace Services::Chain
