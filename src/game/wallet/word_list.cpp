#include "game/wallet/word_list.h"

#include <optional>
#include <stdexcept>

#include "engine/core/engine.h"
#include "game/platform/storage.h"

namespace Game::Wallet {

namespace {
struct WordListStatics {
    std::optional<Services::Chain::WordList> english;
};
}  // namespace

const Services::Chain::WordList& EnglishWordList() {
    auto& s = Engine::Engine::Current().Static<WordListStatics>();
    if (!s.english) {
        if (Platform::HasStorage()) {
            Engine::ReadResult text = Platform::Resources().LoadText("bip39-english");
            if (!text)
                throw std::runtime_error("The BIP-39 word list cannot be read: " + text.error);
            s.english.emplace(Services::Chain::WordList::FromText(text.bytes));
        } else {
            s.english.emplace(Services::Chain::WordList::FromFile(KV_BIP39_WORDLIST_PATH));
        }
    }
    return *s.english;
}

}  // namespace Game::Wallet
