/*
 * Decides where the program's writable data lives, reads packaged text resources by bare name, and
 * holds clipboard text. The data folder is settled once in the AppPaths constructor, which throws
 * if no source yields one; creating it is a separate step. Resource lookups check the name before
 * touching the disk. The clipboard goes through a backend when one is set and otherwise uses a
 * local string that is wiped when replaced or dropped.
 */
#include "engine/io/app_paths.h"

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace Engine {

namespace fs = std::filesystem;

AppPaths::EnvLookup AppPaths::ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

// A relative XDG_DATA_HOME is ignored and HOME is tried next. The password database is asked only
// when HOME is unset or empty; a relative HOME ends in nullopt. With HOME=/home/user the result is
// /home/user/.local/share/keepvale.
std::optional<fs::path> AppPaths::UserDataFolder(const EnvLookup& env) {
    if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute())
        return fs::path(*xdg) / "keepvale";
    std::optional<std::string> home = env("HOME");
    if (!home || home->empty()) {
        // getpwuid_r with a stack buffer: no static state shared with other threads.
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        // A return of 0 with found still null means the user has no entry. pw_dir points into buf,
        // so it is copied before buf goes out of scope.
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
            found->pw_dir)
            home = std::string(found->pw_dir);
    }
    if (!home || home->empty() || !fs::path(*home).is_absolute()) return std::nullopt;
    return fs::path(*home) / ".local" / "share" / "keepvale";
}

AppPaths::AppPaths(std::optional<fs::path> dataDir, fs::path packagedDataDir, const EnvLookup& env)
    : packaged_(std::move(packagedDataDir)) {
    if (dataDir && !dataDir->empty()) {
        persistent_ = *dataDir;
    } else if (auto user = UserDataFolder(env)) {
        persistent_ = *user;
    } else {
        throw std::runtime_error(
            "No persistent data folder: pass --data-dir DIR or set HOME or an absolute "
            "XDG_DATA_HOME");
    }
}

SaveResult AppPaths::EnsurePersistentDataPath() const {
    return EnsurePrivateDirectory(persistent_);
}

PackagedResources::PackagedResources(fs::path packagedDataDir)
    : folder_(std::move(packagedDataDir)) {}

bool PackagedResources::IsValidName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return false;
    // Refuses two dots anywhere, so "a..b" is turned down as well as "..".
    if (name.find("..") != std::string_view::npos) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    return !fs::path(std::string(name)).is_absolute();
}

ReadResult PackagedResources::LoadText(std::string_view name, std::size_t maxBytes) const {
    if (!IsValidName(name)) {
        ReadResult refused;
        refused.kind = ReadError::InvalidName;
        refused.error = "invalid resource name \"" + std::string(name) + "\"";
        return refused;
    }
    for (const char* ext : kTextExtensions) {
        ReadResult r = ReadFile(folder_ / (std::string(name) + ext), maxBytes);
        // Only a missing file moves on to the next extension; any other failure is returned at
        // once, so it is not hidden behind a "not found".
        if (r.kind != ReadError::NotFound) return r;
    }
    ReadResult missing;
    missing.kind = ReadError::NotFound;
    missing.error =
        "no packaged text resource \"" + std::string(name) + "\" in " + folder_.string();
    return missing;
}

bool PackagedResources::Exists(std::string_view name) const {
    if (!IsValidName(name)) return false;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // A file "level.txt" matches both "level" and "level.txt", while a directory does not
        // count. If the folder can't be opened, ec is set, the loop is skipped and the answer is
        // false.
        if (p.stem().string() == name || p.filename().string() == name) {
            std::error_code typeEc;
            if (!it->is_directory(typeEc)) return true;
        }
    }
    return false;
}

Clipboard::~Clipboard() {
    WipeLocal();
}

void Clipboard::WipeLocal() {
    // A plain memset before clear() could be optimised away as a dead store; explicit_bzero is
    // not.
    if (!text_.empty()) ::explicit_bzero(text_.data(), text_.size());
    text_.clear();
}

void Clipboard::SetText(std::string_view text) {
    if (backend_.setText) {
        backend_.setText(text);
        return;
    }
    // Wiping comes before the assignment because a shorter text would leave the old tail in the
    // buffer, and a longer one could free the old buffer with its contents.
    WipeLocal();
    text_.assign(text);
}

std::string Clipboard::GetText() const {
    if (backend_.getText) return backend_.getText();
    return text_;
}

void Clipboard::Clear() {
    if (backend_.setText)
        backend_.setText({});
    else
        WipeLocal();
}

void Clipboard::SetBackend(Backend backend) {
    // SetText and GetText each test their own function, so half a backend would write to one place
    // and read from another.
    if (!backend.setText || !backend.getText)
        throw std::invalid_argument("Clipboard backend needs both setText and getText");
    WipeLocal();
    backend_ = std::move(backend);
}

void Clipboard::ResetBackend() {
    backend_ = {};
    WipeLocal();
}

}  // namespace Engine
