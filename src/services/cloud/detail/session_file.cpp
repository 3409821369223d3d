#include "services/cloud/detail/session_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/io/atomic_file.h"

namespace Services::Cloud::Detail {
namespace {

// Owner of a POSIX file descriptor; closing an empty one is a no-op.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("session file: " + what + ": " + std::strerror(errno));
}

void SyncFolder(const std::string& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) Fail("open folder");
    if (::fsync(dir.Get()) != 0) Fail("fsync folder");
}

}  // namespace

SessionFile::SessionFile(std::string folder)
    : folder_(std::move(folder)), path_(folder_ + "/" + kSessionFileName) {}

bool SessionFile::Exists() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<SessionToken> SessionFile::Read() const {
    // Non-blocking, and a regular file only: a FIFO in its place is no token and no hang.
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.Get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    char hex[2 * kSessionTokenBytes + 2] = {};
    ssize_t n = ::read(fd.Get(), hex, sizeof hex);
    std::optional<SessionToken> out;
    SessionToken token{};
    std::size_t len = 0;
    if (n == static_cast<ssize_t>(2 * kSessionTokenBytes) &&
        sodium_hex2bin(token.data(), token.size(), hex, static_cast<std::size_t>(n), nullptr, &len,
                       nullptr) == 0 &&
        len == token.size()) {
        out = token;
    }
    sodium_memzero(hex, sizeof hex);
    sodium_memzero(token.data(), token.size());
    return out;
}

void SessionFile::Write(const SessionToken& token) const {
    char hex[2 * kSessionTokenBytes + 1];
    sodium_bin2hex(hex, sizeof hex, token.data(), token.size());
    // The one way files are saved: its temporary is named like every other saved file's, so
    // the start-up sweep knows a leftover of it.
    const Engine::SaveResult saved =
        Engine::SaveFileAtomically(path_, std::string_view(hex, 2 * kSessionTokenBytes));
    sodium_memzero(hex, sizeof hex);
    if (!saved) throw std::runtime_error("session file: " + saved.error);
}

void SessionFile::Remove() const {
    if (::unlink(path_.c_str()) != 0) {
        if (errno == ENOENT) return;
        Fail("remove");
    }
    SyncFolder(folder_);
}

}  // namespace Services::Cloud::Detail
