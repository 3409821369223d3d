// The English BIP-39 word list the wallet screens derive with, loaded once per engine from
// the packaged resource "bip39-english". Only the standard list is taken: a phrase is worth
// writing down only when every other wallet program restores it from the same words in the
// same order, and a list of other words, or of the same words in another order, gives phrases
// nothing else restores.
#pragma once

#include <string>
#include <string_view>

#include "services/chain/bip39.h"

namespace Game::Wallet {

// The SHA-256 digest, in lower-case hex, of the standard list's file (2048 lines).
inline constexpr std::string_view kEnglishWordListSha256 =
    "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda";

// Empty when `text` is the standard English list byte for byte; otherwise why it is not.
std::string EnglishWordListProblem(std::string_view text);

// Throws std::runtime_error when no storage is installed, when the list cannot be read, or
// when it is not the standard list.
const Services::Chain::WordList& EnglishWordList();

}  // namespace Game::Wallet
