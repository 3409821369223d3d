// The player's data folder as the program opens it at start: one game at a time per folder
// (a second one started on the same folder is told so and stops, since both would save the
// same settings and keystores), and the leftovers of the game's own saves that a kill or a
// crash cut short removed, each one logged. Nothing else in the folder is touched.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/io/folder_lock.h"
#include "engine/log/console.h"

namespace App {

// The lock file in the data folder (see Engine::FolderLock).
inline constexpr const char* kLockFileName = "keepvale.lock";

// True for the name of a file the game saves into the data folder: the stored settings, the
// cloud session token, the keystores ("<wallet>.json") and the marks of unfinished wallet
// creations beside them ("<wallet>.json.pending"). Their temporary files, and only
// theirs, are swept at start.
bool IsSavedFileName(std::string_view fileName);

struct DataFolderClaim {
    Engine::FolderLock lock;
    std::vector<std::filesystem::path> removed;  // leftovers swept (only when the lock is held)
};

// Takes the lock of `folder` (which must exist) and, when this game holds it, removes the
// temporary files of the saved files (Engine::RemoveStaleTempFilesIn with IsSavedFileName)
// and the session token's fixed-name temporary of earlier builds. Without the lock nothing is
// removed: another game may be writing them.
DataFolderClaim ClaimDataFolder(const std::filesystem::path& folder);

// Writes one info line per removed leftover, and a warning when the lock could not be taken
// for another reason than a second game (the game then runs without it).
void LogClaim(Engine::Console& console, const DataFolderClaim& claim);

}  // namespace App
