/*
 * Turns entropy into a BIP-39 phrase and back. Both directions use one bit layout, the entropy
 * followed by the first bits of its SHA-256, cut into 11-bit word indices. A WordList maps index
 * to word for encoding and word to index for decoding, so both need the same list. Word indices
 * and digests are wiped after use because they reveal the phrase or part of it.
 */
#include "services/chain/bip39.h"

#include <openssl/sha.h>
#include <sodium.h>

#include <array>

#include "engine/io/atomic_file.h"
#include "services/chain/crypto_init.h"

namespace Services::Chain {

const char* ToString(MnemonicStatus status) {
    switch (status) {
        case MnemonicStatus::Ok:
            return "ok";
        case MnemonicStatus::InvalidWordCount:
            return "invalid mnemonic word count";
        case MnemonicStatus::UnknownWord:
            return "mnemonic holds a word outside the word list";
        case MnemonicStatus::InvalidChecksum:
            return "invalid mnemonic checksum";
    }
    return "unknown mnemonic status";
}

MnemonicError::MnemonicError(MnemonicStatus status)
    : std::runtime_error(ToString(status)), status_(status) {}

WordList WordList::FromText(std::string_view text) {
    WordList list;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        if (line.empty()) {
            // A single newline after the last word already ends the loop; this lets one more blank
            // line pass at the very end. A blank line anywhere earlier is an error.
            if (pos >= text.size()) break;  // final newline
            throw std::invalid_argument("word list holds an empty line");
        }
        list.words_.emplace_back(line);
    }
    // An 11-bit index runs from 0 to 2047, so a shorter list would leave some indices without a
    // word.
    if (list.words_.size() != kWordCount) {
        throw std::invalid_argument("word list must hold 2048 words, found " +
                                    std::to_string(list.words_.size()));
    }
    for (std::size_t i = 0; i < list.words_.size(); ++i) {
        // A repeated word would have two indices and could not be decoded unambiguously.
        if (!list.index_.emplace(list.words_[i], static_cast<int>(i)).second) {
            throw std::invalid_argument("word list holds a duplicate word");
        }
    }
    return list;
}

WordList WordList::FromFile(const std::filesystem::path& path) {
    // 2048 short words take about 13 KB; a regular file only, so a FIFO cannot hang the read.
    constexpr std::size_t kMaxWordListBytes = 256u * 1024u;
    Engine::ReadResult text = Engine::ReadFile(path, kMaxWordListBytes);
    if (!text) throw std::runtime_error("cannot read word list: " + text.error);
    return FromText(text.bytes);
}

int WordList::IndexOf(std::string_view word) const {
    const auto it = index_.find(word);
    return it == index_.end() ? -1 : it->second;
}

namespace {

constexpr std::size_t kMaxWords = 24;

// Allows 16, 20, 24, 28 and 32 bytes, which give 12, 15, 18, 21 and 24 words.
bool ValidEntropySize(std::size_t n) {
    return n >= 16 && n <= 32 && n % 4 == 0;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Bits count from the top of each byte: bit 11 is in byte 1, shifted down by 4.
int GetBit(std::span<const std::uint8_t> bytes, std::size_t bit) {
    return (bytes[bit / 8] >> (7 - bit % 8)) & 1;
}

}  // namespace

SecureBuffer Bip39::RandomEntropy(std::size_t bytes) {
    EnsureCryptoReady();
    SecureBuffer out(bytes);
    if (bytes > 0) randombytes_buf(out.data(), out.size());
    return out;
}

std::string Bip39::EntropyToMnemonic(std::span<const std::uint8_t> entropy, const WordList& words) {
    if (!ValidEntropySize(entropy.size())) {
        throw std::invalid_argument("entropy must be 16 to 32 bytes, a multiple of 4");
    }
    // entropy || first ENT/32 bits of SHA-256(entropy), read 11 bits at a time.
    SecureBuffer bits(entropy.size() + 1);
    for (std::size_t i = 0; i < entropy.size(); ++i) bits[i] = entropy[i];
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(entropy.data(), entropy.size(), digest);
    // The whole digest byte is stored, but the loop below reads only the 4 to 8 checksum bits it
    // needs.
    bits[entropy.size()] = digest[0];
    SecureWipe(digest, sizeof digest);

    // 16 bytes give (128 + 4) / 11 = 12 words, 32 bytes give (256 + 8) / 11 = 24.
    const std::size_t wordCount = (entropy.size() * 8 + entropy.size() / 4) / 11;
    std::array<int, kMaxWords> indices{};
    const WipeOnExit wipeIndices(indices);
    std::size_t length = wordCount - 1;  // the blanks
    for (std::size_t w = 0; w < wordCount; ++w) {
        int index = 0;
        for (std::size_t b = 0; b < 11; ++b) index = (index << 1) | GetBit(bits.span(), w * 11 + b);
        indices[w] = index;
        length += words.Word(static_cast<std::size_t>(index)).size();
    }
    // The whole length up front, so growing never leaves a partial copy of the phrase behind.
    std::string phrase;
    phrase.reserve(length);
    for (std::size_t w = 0; w < wordCount; ++w) {
        if (w > 0) phrase.push_back(' ');
        phrase += words.Word(static_cast<std::size_t>(indices[w]));
    }
    return phrase;
}

MnemonicStatus Bip39::MnemonicToEntropy(std::string_view phrase, const WordList& words,
                                        SecureBuffer& entropy) {
    // Cleared first, so after any failure the caller holds an empty buffer and not an earlier
    // result.
    entropy = SecureBuffer();
    // The word indices are the phrase itself: keep them off the heap and wipe them on every
    // way out.
    std::array<int, kMaxWords> indices{};
    const WipeOnExit wipeIndices(indices);
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < phrase.size()) {
        while (pos < phrase.size() && IsSpace(phrase[pos])) ++pos;
        if (pos >= phrase.size()) break;
        std::size_t end = pos;
        while (end < phrase.size() && !IsSpace(phrase[end])) ++end;
        // Tested before the write, so a 25th word cannot run past the array.
        if (n >= kMaxWords) return MnemonicStatus::InvalidWordCount;
        indices[n++] = words.IndexOf(phrase.substr(pos, end - pos));
        pos = end;
    }
    if (n < 12 || n > kMaxWords || n % 3 != 0) return MnemonicStatus::InvalidWordCount;
    // Checked only once the count is right, so a phrase with both faults reports the word count.
    // It must precede the bit packing, which needs indices from 0 to 2047.
    for (std::size_t w = 0; w < n; ++w) {
        if (indices[w] < 0) return MnemonicStatus::UnknownWord;
    }
    const std::size_t totalBits = n * 11;
    // One checksum bit per 33: 12 words are 132 bits, 4 of checksum and 128 of entropy, which is
    // 16 bytes.
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBytes = (totalBits - checksumBits) / 8;
    // The extra byte receives the checksum bits. The loop only ORs bits in, so it needs a buffer
    // that starts as zeros.
    SecureBuffer bits(entropyBytes + 1);
    for (std::size_t w = 0; w < n; ++w) {
        for (std::size_t b = 0; b < 11; ++b) {
            // The top bit of word 1 is bit 11, which lands in byte 1 under the mask 0x10.
            const std::size_t bit = w * 11 + b;
            if ((indices[w] >> (10 - b)) & 1)
                bits[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
    }

    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(bits.data(), entropyBytes, digest);
    // Keeps only the checksum bits at the top of the byte: 4 bits give 0xf0, 8 bits give 0xff.
    const std::uint8_t mask = static_cast<std::uint8_t>(0xff << (8 - checksumBits));
    const bool checksumOk = (digest[0] & mask) == (bits[entropyBytes] & mask);
    SecureWipe(digest, sizeof digest);
    if (!checksumOk) return MnemonicStatus::InvalidChecksum;

    // Drops the checksum byte so that only the entropy is handed over.
    bits.resize(entropyBytes);
    entropy = std::move(bits);
    return MnemonicStatus::Ok;
}

SecureBuffer Bip39::MnemonicToEntropyOrThrow(std::string_view phrase, const WordList& words) {
    SecureBuffer entropy;
    const MnemonicStatus status = MnemonicToEntropy(phrase, words, entropy);
    if (status != MnemonicStatus::Ok) throw MnemonicError(status);
    return entropy;
}

// EntropyToMnemonic adds the checksum, so the phrase decodes again with the same word list.
std::string Bip39::GenerateMnemonic(const WordList& words) {
    const SecureBuffer entropy = RandomEntropy(kEntropyBytes12Words);
    return EntropyToMnemonic(entropy.span(), words);
}

}  // namespace Services::Chain
