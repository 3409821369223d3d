// The English BIP-39 word list the wallet screens derive with, loaded once per engine from
// the packaged resource "bip39-english" (the build's copy when no storage is installed).
#pragma once

#include "services/chain/bip39.h"

namespace Game::Wallet {

// Throws std::runtime_error when the list cannot be read, std::invalid_argument when it does
// not hold 2048 distinct words.
const Services::Chain::WordList& EnglishWordList();

}  // namespace Game::Wallet
