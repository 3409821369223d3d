// Moving a file out of the way without replacing anything: a file that must not be lost but
// must no longer stand under its name (a keystore whose name is taken over) keeps its bytes
// under a new name beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/io/atomic_file.h"

namespace Engine {

// Outcome of a move aside: where the file went, or why it stayed (SaveResult's error style:
// the step, the path and the system's reason).
struct [[nodiscard]] MoveAsideResult {
    std::filesystem::path to;  // the new place when Ok()
    SaveResult status;

    bool Ok() const { return status.Ok(); }
    explicit operator bool() const { return Ok(); }
};

// Renames `file` to the first free name of "<file><tag>", "<file><tag>-2", "<file><tag>-3",
// ... (at most 1000 tries), then syncs the folder. An existing file under a candidate name is
// never replaced (renameat2 with RENAME_NOREPLACE, or a hard link where the file system cannot
// refuse a rename's replace; when the old name cannot then be removed, the link is taken back
// and the move fails). Works on any entry, a folder included (a folder only where renameat2
// can refuse the replace); fails when `file` does not exist.
MoveAsideResult MoveAside(const std::filesystem::path& file, std::string_view tag);

}  // namespace Engine
