// BIP-39 mnemonics with a 2048-word list: entropy (16..32 bytes, a multiple of 4) to words
// and back, with the checksum verified. Words are joined by single spaces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "services/chain/bytes.h"

namespace Services::Chain {

// Why a phrase was refused. Ok is the only success value.
enum class MnemonicStatus {
    Ok,
    InvalidWordCount,  // not 12, 15, 18, 21 or 24 words
    UnknownWord,       // a word that is not in the list (exact, case-sensitive match)
    InvalidChecksum,   // all words known, but the checksum bits do not match the entropy
};
const char* ToString(MnemonicStatus status);

// Raised by the throwing forms below; code() tells the reason. The message never holds
// the phrase or any of its words.
class MnemonicError : public std::runtime_error {
public:
    explicit MnemonicError(MnemonicStatus status);
    MnemonicStatus code() const noexcept { return status_; }

private:
    MnemonicStatus status_;
};

// A word list that has been checked to hold exactly 2048 distinct, non-empty words.
class WordList {
public:
    static constexpr std::size_t kWordCount = 2048;

    // Text with one word per line ("\n" or "\r\n", a final newline optional).
    // Throws std::invalid_argument when the list does not have 2048 distinct words.
    static WordList FromText(std::string_view text);
    // Reads the file and parses it as FromText. Throws std::runtime_error if unreadable.
    static WordList FromFile(const std::filesystem::path& path);

    const std::string& Word(std::size_t index) const { return words_.at(index); }
    // Index of the word, or -1 when it is not in the list.
    [[nodiscard]] int IndexOf(std::string_view word) const;

private:
    WordList() = default;
    // Transparent lookup: a phrase's words are looked up without copying them.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::string> words_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> index_;
};

class Bip39 {
public:
    // Draws fresh entropy from libsodium's randombytes_buf.
    static constexpr std::size_t kEntropyBytes12Words = 16;
    [[nodiscard]] static SecureBuffer RandomEntropy(std::size_t bytes = kEntropyBytes12Words);

    // Entropy of 16, 20, 24, 28 or 32 bytes to 12..24 words. Throws std::invalid_argument
    // for any other size.
    [[nodiscard]] static std::string EntropyToMnemonic(std::span<const std::uint8_t> entropy,
                                                       const WordList& words);

    // Phrase to entropy with the checksum verified. Words are separated by runs of ASCII
    // white space. On failure `entropy` is left empty.
    [[nodiscard]] static MnemonicStatus MnemonicToEntropy(std::string_view phrase,
                                                          const WordList& words,
                                                          SecureBuffer& entropy);
    // As above; throws MnemonicError instead of returning a status.
    [[nodiscard]] static SecureBuffer MnemonicToEntropyOrThrow(std::string_view phrase,
                                                               const WordList& words);

    // A fresh 12-word phrase (16 random bytes).
    [[nodiscard]] static std::string GenerateMnemonic(const WordList& words);
};

}  // namespace Services::Chain
