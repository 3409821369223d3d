// Crash-safe file saving and bounded file reading. Every file the runtime saves (stored
// settings, keystore files, session tokens) goes through SaveFileAtomically, so a failed or
// interrupted save never destroys the previous contents.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// Outcome of a save. On failure `error` names the step and the path and carries the system's
// error text, e.g. "write /data/.settings.json.tmp-3fQa9Z: No space left on device";
// `errorCode` is the errno value (0 on success).
struct [[nodiscard]] SaveResult {
    int errorCode = 0;
    std::string error;

    bool Ok() const { return errorCode == 0 && error.empty(); }
    explicit operator bool() const { return Ok(); }

    static SaveResult Success() { return {}; }
    static SaveResult Failure(int code, std::string message);
};

// Replaces `path` with exactly `bytes`, or leaves it untouched.
// Steps: a new owner-only (0600) temporary file in the same folder (mkostemp: O_CREAT|O_EXCL,
// named "." + file name + ".tmp-" + six letters or digits), a full write loop (EINTR and short
// writes), fsync, a checked close, rename over `path`, fsync of the folder. On any failure before
// the rename the temporary file is removed and `path` keeps its earlier contents. If only the final
// fsync of the folder fails, the new contents are already in place but their durability is not
// confirmed; that is reported as a failure too (saving again is safe). The folder must exist. The
// saved file is always mode 0600. A process killed mid-save can leave a stray temporary file;
// RemoveStaleTempFiles (one file) and RemoveStaleTempFilesIn (the saved files of a folder) clean
// up.
[[nodiscard]] SaveResult SaveFileAtomically(const std::filesystem::path& path,
                                            std::string_view bytes);

// Removes temporary files that an interrupted SaveFileAtomically of `path` left behind.
// Returns how many were removed. Only call it when no save of `path` is under way.
std::size_t RemoveStaleTempFiles(const std::filesystem::path& path);

// Which saved files' temporaries a sweep may remove: true for the name of a file (directly in
// the folder) that is saved through SaveFileAtomically.
using SavedFileFilter = std::function<bool(std::string_view fileName)>;

// Removes the temporary files that interrupted saves of the files `isSaved` accepts left in
// `folder` (a kill mid-save leaves a whole copy of what was being saved, e.g. a keystore).
// Only regular files named as SaveFileAtomically names them ("." + saved file's name + ".tmp-"
// + six letters or digits, or, as earlier builds did, 16 lower-case hex digits) are touched;
// links, folders, subfolders and the temporaries of any other file are left alone. Returns
// the paths removed. Only call it when no save into `folder` is under way: at start, while
// holding the folder's lock (FolderLock).
std::vector<std::filesystem::path> RemoveStaleTempFilesIn(const std::filesystem::path& folder,
                                                          const SavedFileFilter& isSaved);

// Creates `dir` (and missing parents) with mode 0700 for every folder it creates. Existing
// folders keep their mode. Fails when `dir` exists and is not a folder.
[[nodiscard]] SaveResult EnsurePrivateDirectory(const std::filesystem::path& dir);

enum class ReadError {
    None,
    NotFound,     // no such file (or a dangling path component)
    TooLarge,     // larger than the cap given to ReadFile
    NotAFile,     // a folder or a device
    Io,           // any other failure; see `error`
    InvalidName,  // refused before touching the file system (see PackagedResources)
};

struct [[nodiscard]] ReadResult {
    ReadError kind = ReadError::None;
    std::string bytes;  // the whole file when Ok()
    std::string error;  // readable reason when !Ok()

    bool Ok() const { return kind == ReadError::None; }
    explicit operator bool() const { return Ok(); }
};

// Default cap of ReadFile: 16 MiB, far above any file the runtime writes.
inline constexpr std::size_t kDefaultReadLimit = 16u * 1024u * 1024u;

// Reads a whole regular file, refusing files larger than `maxBytes`.
[[nodiscard]] ReadResult ReadFile(const std::filesystem::path& path,
                                  std::size_t maxBytes = kDefaultReadLimit);

}  // namespace Engine
