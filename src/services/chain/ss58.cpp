/*
 * Converts between byte strings and Base58 text, and builds and checks SS58 addresses on top of
 * that. Encoding lays out prefix, key and two checksum bytes in one buffer and turns it into text;
 * decoding runs the same steps backwards and recomputes the checksum over the prefix and key. Both
 * directions share one checksum helper, so they cannot drift apart.
 */
#include "services/chain/ss58.h"

#include <sodium.h>

#include <stdexcept>

#include "services/chain/crypto_init.h"

namespace Services::Chain {

namespace {

constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The bound of 58 leaves out the string's terminating NUL, so a NUL character in the input yields
// -1 like any other foreign character.
int AlphabetIndex(char c) {
    for (int i = 0; i < 58; ++i) {
        if (kAlphabet[i] == c) return i;
    }
    return -1;
}

void Checksum(std::span<const std::uint8_t> payload, std::uint8_t out[2]) {
    EnsureCryptoReady();
    static constexpr char kContext[] = "SS58PRE";
    crypto_generichash_state state;
    unsigned char digest[64];
    // The full 64-byte digest is requested although two bytes are used: BLAKE2b mixes the output
    // length into its state, so a shorter digest would start with different bytes.
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kContext), 7);
    crypto_generichash_update(&state, payload.data(), payload.size());
    crypto_generichash_final(&state, digest, sizeof digest);
    out[0] = digest[0];
    out[1] = digest[1];
}

}  // namespace

// Leading zero bytes add nothing to the big number, so they are counted first and written as one
// '1' each. Bytes 00 01 00 give one '1', then 256 = 4 * 58 + 24, which is '5' and 'R': "15R".
std::string Base58Encode(std::span<const std::uint8_t> bytes) {
    std::size_t zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    // Base-256 to base-58 by repeated division of a big number held in base 58 digits.
    std::vector<std::uint8_t> digits;  // little-endian base 58
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        int carry = bytes[i];
        for (auto& d : digits) {
            // The carry stays below 256 between digits: at most 57 * 256 + 255 = 14847, and 14847
            // / 58 = 255.
            carry += d * 256;
            d = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry > 0) {
            digits.push_back(static_cast<std::uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string out(zeros, '1');
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(kAlphabet[*it]);
    return out;
}

std::optional<std::vector<std::uint8_t>> Base58Decode(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t ones = 0;
    while (ones < text.size() && text[ones] == '1') ++ones;
    std::vector<std::uint8_t> bytes;  // little-endian base 256
    // Each character multiplies the number so far by 58 and adds its value. For "5R", 4 becomes 4
    // * 58 + 24 = 256, stored as bytes 0 and 1, lowest first, and reversed on output.
    for (std::size_t i = ones; i < text.size(); ++i) {
        const int value = AlphabetIndex(text[i]);
        if (value < 0) return std::nullopt;
        int carry = value;
        for (auto& b : bytes) {
            carry += b * 58;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry > 0) {
            bytes.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
    }
    std::vector<std::uint8_t> out(ones, 0);
    out.insert(out.end(), bytes.rbegin(), bytes.rend());
    return out;
}

std::string Ss58::Encode(const PublicKey& key, std::uint8_t prefix) {
    if (prefix > 63) throw std::invalid_argument("SS58 prefix above 63 is not supported");
    std::uint8_t buf[1 + kPublicKeyBytes + 2];
    buf[0] = prefix;
    for (std::size_t i = 0; i < kPublicKeyBytes; ++i) buf[1 + i] = key[i];
    Checksum(std::span<const std::uint8_t>(buf, 1 + kPublicKeyBytes), buf + 1 + kPublicKeyBytes);
    return Base58Encode(buf);
}

std::optional<Ss58::Decoded> Ss58::Decode(std::string_view address) {
    // 35 bytes encode to at most 48 characters; refuse long input before the quadratic work.
    if (address.size() > 64) return std::nullopt;
    const auto raw = Base58Decode(address);
    // The exact length is checked before any indexing; with a 32-byte key the prefix sits at 0,
    // the key at 1 to 32 and the checksum at 33 and 34.
    if (!raw || raw->size() != 1 + kPublicKeyBytes + 2) return std::nullopt;
    if ((*raw)[0] > 63) return std::nullopt;
    std::uint8_t check[2];
    Checksum(std::span<const std::uint8_t>(raw->data(), 1 + kPublicKeyBytes), check);
    if (check[0] != (*raw)[33] || check[1] != (*raw)[34]) return std::nullopt;
    Decoded decoded{(*raw)[0], {}};
    for (std::size_t i = 0; i < kPublicKeyBytes; ++i) decoded.key[i] = (*raw)[1 + i];
    return decoded;
}

}  // namespace Services::Chain
