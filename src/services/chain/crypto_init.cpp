/*
 * Runs sodium_init once through a function-local static; after a failure, later calls throw too.
 */
#include "services/chain/crypto_init.h"

#include <sodium.h>

#include <stdexcept>

namespace Services::Chain {

void EnsureCryptoReady() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace Services::Chain
