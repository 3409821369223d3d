/*
 * Loads the packaged BIP-39 list on first use and keeps the parsed result with the engine. The
 * text must pass the digest check before it is parsed, and each failure throws before anything is
 * stored, so a later call tries the whole load again.
 */
#include "game/wallet/word_list.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/text/ascii.h"
#include "game/platform/storage.h"

namespace Game::Wallet {

namespace {
// An empty optional means the list has not been loaded yet.
struct WordListStatics {
    std::optional<Services::Chain::WordList> english;
};
}  // namespace

std::string EnglishWordListProblem(std::string_view text) {
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size());
    const std::string hex = Engine::Ascii::HexEncode(digest);
    // The digest covers the raw bytes, so the same words with other line endings or without the
    // final line feed are refused too.
    if (hex == kEnglishWordListSha256) return {};
    return "it is not the standard BIP-39 English list (its SHA-256 is " + hex + ", not " +
           std::string(kEnglishWordListSha256) + ")";
}

const Services::Chain::WordList& EnglishWordList() {
    auto& s = Engine::Engine::Current().Static<WordListStatics>();
    if (!s.english) {
        if (!Platform::HasStorage())
            throw std::runtime_error(
                "The BIP-39 word list cannot be read: no packaged data is installed");
        Engine::ReadResult text = Platform::Resources().LoadText("bip39-english");
        if (!text) throw std::runtime_error("The BIP-39 word list cannot be read: " + text.error);
        if (std::string problem = EnglishWordListProblem(text.bytes); !problem.empty())
            throw std::runtime_error("The BIP-39 word list in " +
                                     Platform::Resources().Folder().string() +
                                     " is refused: " + problem);
        s.english.emplace(Services::Chain::WordList::FromText(text.bytes));
    }
    // The list is stored once and not replaced here, so later calls skip both storage and hashing.
    return *s.english;
}

}  // namespace Game::Wallet
