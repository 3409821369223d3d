#include "services/cloud/detail/session_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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
    int Release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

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
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.Get() < 0) return std::nullopt;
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
    std::string tmp = path_ + ".tmp";
    ::unlink(tmp.c_str());
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.Get() < 0) Fail("create");
    char hex[2 * kSessionTokenBytes + 1];
    sodium_bin2hex(hex, sizeof hex, token.data(), token.size());
    std::size_t done = 0;
    while (done < 2 * kSessionTokenBytes) {
        ssize_t n = ::write(fd.Get(), hex + done, 2 * kSessionTokenBytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sodium_memzero(hex, sizeof hex);
            ::unlink(tmp.c_str());
            Fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    sodium_memzero(hex, sizeof hex);
    if (::fchmod(fd.Get(), 0600) != 0 || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        ::unlink(tmp.c_str());
        Fail("sync");
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        Fail("rename");
    }
    SyncFolder(folder_);
}

void SessionFile::Remove() const {
    if (::unlink(path_.c_str()) != 0) {
        if (errno == ENOENT) return;
        Fail("remove");
    }
    SyncFolder(folder_);
}

}  // namespace Services::Cloud::Detail
