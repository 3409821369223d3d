// Where the application keeps its files: the persistent data folder (settings, keystores,
// session), the packaged data folder (read-only assets shipped with the game), packaged text
// resources by name, and the clipboard.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/atomic_file.h"

namespace Engine {

class AppPaths {
public:
    // Reads an environment variable; returns nullopt when unset. Tests pass their own.
    using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
    static EnvLookup ProcessEnvironment();

    // `dataDir`: the value of "--data-dir DIR", or nullopt for the user's data folder.
    // `packagedDataDir`: the repository's data/ or an installed copy.
    // Throws std::runtime_error when no data folder can be determined (no --data-dir, no
    // absolute $XDG_DATA_HOME and no home folder).
    AppPaths(std::optional<std::filesystem::path> dataDir, std::filesystem::path packagedDataDir,
             const EnvLookup& env = ProcessEnvironment());

    // The user's data folder: $XDG_DATA_HOME/keepvale when $XDG_DATA_HOME is absolute, else
    // $HOME/.local/share/keepvale (the passwd entry's home when $HOME is unset). nullopt when
    // neither is known.
    static std::optional<std::filesystem::path> UserDataFolder(const EnvLookup& env);

    // The persistent folder as chosen; it may not exist yet.
    const std::filesystem::path& PersistentDataPath() const { return persistent_; }
    // Creates the persistent folder (0700, with missing parents) when it does not exist.
    // Leftovers of interrupted saves are the program's to sweep, under the folder's lock
    // (FolderLock, RemoveStaleTempFilesIn).
    [[nodiscard]] SaveResult EnsurePersistentDataPath() const;

    const std::filesystem::path& PackagedDataPath() const { return packaged_; }

private:
    std::filesystem::path persistent_;
    std::filesystem::path packaged_;
};

// Packaged text resources looked up by bare name: "bip39-english" is data/bip39-english.txt.
// A name is a single file name without extension; names that are empty, contain "/", "\\",
// ".." or a NUL, or are absolute are refused (ReadError::InvalidName) so no lookup leaves the
// packaged folder. Text resources have one of the extensions in kTextExtensions, tried in that
// order.
class PackagedResources {
public:
    static constexpr const char* kTextExtensions[] = {".txt", ".json", ".bytes", ".csv", ".xml"};

    explicit PackagedResources(std::filesystem::path packagedDataDir);

    static bool IsValidName(std::string_view name);

    // The text of the resource `name`, or why there is none.
    [[nodiscard]] ReadResult LoadText(std::string_view name,
                                      std::size_t maxBytes = kDefaultReadLimit) const;
    // True when a packaged file of any kind (any extension, or none) has `name` as its stem.
    bool Exists(std::string_view name) const;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

// The clipboard. By default it keeps the text in memory; the window front end plugs the
// system clipboard in through SetBackend. The in-memory copy is wiped when replaced, cleared
// or destroyed, since it may hold a recovery phrase.
class Clipboard {
public:
    struct Backend {
        std::function<void(std::string_view text)> setText;
        std::function<std::string()> getText;
    };

    Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    ~Clipboard();

    void SetText(std::string_view text);
    std::string GetText() const;
    // Empties the clipboard (through the backend when one is set).
    void Clear();

    // Both functions must be set; an incomplete backend is refused (std::invalid_argument).
    void SetBackend(Backend backend);
    // Back to the in-memory clipboard (empty).
    void ResetBackend();
    bool HasBackend() const { return static_cast<bool>(backend_.setText); }

private:
    void WipeLocal();

    std::string text_;
    Backend backend_;
};

}  // namespace Engine
