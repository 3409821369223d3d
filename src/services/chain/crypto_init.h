// One-time start-up of libsodium; every entry point that uses it calls this first.
#pragma once

namespace Services::Chain {

// Initialises libsodium once per process (thread-safe). Throws std::runtime_error if the
// library cannot start (no entropy source), since no key may then be made.
void EnsureCryptoReady();

}  // namespace Services::Chain
