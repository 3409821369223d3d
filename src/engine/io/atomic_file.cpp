#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace Engine {

namespace fs = std::filesystem;

SaveResult SaveResult::Failure(int code, std::string message) {
    SaveResult r;
    r.errorCode = code != 0 ? code : EIO;
    r.error = std::move(message);
    return r;
}

namespace {

std::string ErrnoText(int code) {
    return std::system_category().message(code);
}

SaveResult Fail(std::string_view step, const fs::path& path, int code) {
    std::string message(step);
    message += ' ';
    message += path.string();
    message += ": ";
    message += ErrnoText(code);
    return SaveResult::Failure(code, std::move(message));
}

// Owns a file descriptor; closing an empty one is a no-op.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports the result of close(2) (0 or an errno value).
    int Close() {
        if (fd_ < 0) return 0;
        const int rc = ::close(fd_);
        fd_ = -1;
        // On Linux the descriptor is released even when close fails; never retry.
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

std::string TempPrefix(const fs::path& path) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += ".tmp-";
    return prefix;
}

constexpr std::string_view kTempMarker = ".tmp-";
// mkostemp fills the template's last six characters from [A-Za-z0-9].
constexpr std::string_view kTempTemplate = "XXXXXX";
// Earlier builds named their temporaries with 16 lower-case hex digits; what a kill left of
// those is still swept.
constexpr std::size_t kOldTempSuffixLength = 16;

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the temporary-file suffix `name` ends in (after the marker), or 0 when it
// ends in none.
std::size_t TempSuffixLength(std::string_view name) {
    auto endsWith = [&](std::size_t length, auto isSuffixChar) {
        if (name.size() < kTempMarker.size() + length) return false;
        const std::string_view suffix = name.substr(name.size() - length);
        return name.substr(name.size() - length - kTempMarker.size(), kTempMarker.size()) ==
                   kTempMarker &&
               std::all_of(suffix.begin(), suffix.end(), isSuffixChar);
    };
    if (endsWith(kTempTemplate.size(), IsAsciiAlnum)) return kTempTemplate.size();
    if (endsWith(kOldTempSuffixLength,
                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return kOldTempSuffixLength;
    return 0;
}

// Removes `entry` when it is a regular file (never a folder, and never what a link points
// at); true when it was removed.
bool RemoveIfRegularFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::regular &&
           fs::remove(entry.path(), ec);
}

int WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress and no error: give up rather than spin
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int SyncFd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

SaveResult SaveFileAtomically(const fs::path& path, std::string_view bytes) {
    if (path.empty() || !path.has_filename())
        return SaveResult::Failure(EINVAL, "save: not a file path: \"" + path.string() + "\"");
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = TempPrefix(path);

    // mkostemp creates the file 0600 with O_EXCL under a fresh name, retrying names itself.
    std::string name = (dir / (prefix + std::string(kTempTemplate))).string();
    Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    const fs::path temp = name;
    if (fd.Get() < 0) return Fail("create", temp, errno);

    // From here on every failure removes the temporary file.
    auto abandon = [&](std::string_view step, int code) {
        fd.Close();
        ::unlink(temp.c_str());
        return Fail(step, step == "rename" ? path : temp, code);
    };

    // The umask can only narrow 0600; make the mode exact anyway.
    if (::fchmod(fd.Get(), 0600) != 0) return abandon("chmod", errno);
    if (const int e = WriteAll(fd.Get(), bytes)) return abandon("write", e);
    if (const int e = SyncFd(fd.Get())) return abandon("fsync", e);
    if (const int e = fd.Close()) return abandon("close", e);
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("rename", errno);

    // Make the rename itself durable.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return Fail("open folder (file saved, durability unconfirmed)", dir, errno);
    // EINVAL: the file system cannot sync folders at all, so there is nothing more to do.
    if (const int e = SyncFd(dirFd.Get()); e != 0 && e != EINVAL)
        return Fail("fsync folder (file saved, durability unconfirmed)", dir, e);
    if (const int e = dirFd.Close())
        return Fail("close folder (file saved, durability unconfirmed)", dir, e);
    return SaveResult::Success();
}

std::size_t RemoveStaleTempFiles(const fs::path& path) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = TempPrefix(path);
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t suffix = TempSuffixLength(name);
        if (suffix != 0 && name.size() == prefix.size() + suffix && name.starts_with(prefix) &&
            RemoveIfRegularFile(*it))
            ++removed;
    }
    return removed;
}

std::vector<fs::path> RemoveStaleTempFilesIn(const fs::path& folder,
                                             const SavedFileFilter& isSaved) {
    std::vector<fs::path> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "." + the saved file's name (at least one character) + ".tmp-" + suffix.
        const std::size_t suffix = TempSuffixLength(name);
        if (suffix == 0 || name.size() <= 1 + kTempMarker.size() + suffix || name.front() != '.')
            continue;
        const std::string_view saved =
            std::string_view(name).substr(1, name.size() - 1 - kTempMarker.size() - suffix);
        if (isSaved(saved) && RemoveIfRegularFile(*it)) removed.push_back(it->path());
    }
    return removed;
}

SaveResult EnsurePrivateDirectory(const fs::path& dir) {
    if (dir.empty()) return SaveResult::Failure(EINVAL, "create folder: empty path");
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return SaveResult::Success();
        return Fail("create folder", dir, ENOTDIR);
    }
    if (errno != ENOENT) return Fail("create folder", dir, errno);
    const fs::path parent = dir.parent_path();
    if (!parent.empty() && parent != dir) {
        SaveResult up = EnsurePrivateDirectory(parent);
        if (!up) return up;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Fail("create folder", dir, errno);
    return SaveResult::Success();
}

ReadResult ReadFile(const fs::path& path, std::size_t maxBytes) {
    ReadResult r;
    auto fail = [&](ReadError kind, std::string message) {
        r.kind = kind;
        r.error = std::move(message);
        r.bytes.clear();
        return std::move(r);
    };
    Fd fd;
    for (;;) {
        const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (raw >= 0) {
            fd.Reset(raw);
            break;
        }
        if (errno == EINTR) continue;
        const int e = errno;
        return fail(e == ENOENT || e == ENOTDIR ? ReadError::NotFound : ReadError::Io,
                    "open " + path.string() + ": " + ErrnoText(e));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return fail(ReadError::Io, "stat " + path.string() + ": " + ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ReadError::NotAFile, path.string() + " is not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return fail(ReadError::TooLarge,
                    path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");

    r.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadError::Io, "read " + path.string() + ": " + ErrnoText(errno));
        }
        if (n == 0) break;
        // The file may grow while it is read; the cap holds regardless.
        if (r.bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            return fail(ReadError::TooLarge,
                        path.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
        r.bytes.append(buf, static_cast<std::size_t>(n));
    }
    return r;
}

}  // namespace Engine
