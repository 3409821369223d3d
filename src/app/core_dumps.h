// Keeps the game's memory out of core files. The wallet screens hold a password and a recovery
// phrase in memory while they are typed; a crash at that moment must not write them to disk.
#pragma once

#include <string>

namespace App {

// Turns core dumps off for this process, once at start before any secret is typed:
// RLIMIT_CORE becomes 0 (soft and hard, so nothing later in the process raises it again), and
// the process is made non-dumpable (PR_SET_DUMPABLE 0), which also holds when the system pipes
// cores to a helper (such a pipe ignores RLIMIT_CORE) and keeps other processes of the same
// user from attaching to read its memory. Returns an empty text on success, else what failed.
[[nodiscard]] std::string DisableCoreDumps();

}  // namespace App
