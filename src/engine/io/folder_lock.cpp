/*
 * Takes a non-blocking exclusive flock on a file inside a folder and ties it to one open
 * descriptor. TryAcquire opens the file through OpenLockFile, checks what was opened, then asks
 * for the lock; the returned object carries the state and, when the lock is not held, the reason.
 * Ownership of the descriptor moves with the object, and Release closes it.
 */
#include "engine/io/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace Engine {

namespace {

int OpenLockFile(const std::filesystem::path& file) {
    // O_NONBLOCK: a FIFO in the file's place must not hold the open up.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (;;) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            const int cannotWrite = errno;
            fd = ::open(file.c_str(), O_RDONLY | kFlags);  // flock needs no write access
            // No lock file to open: why none could be made is the reason to give.
            if (fd < 0 && errno == ENOENT) errno = cannotWrite;
        }
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

}  // namespace

FolderLock FolderLock::TryAcquire(const std::filesystem::path& folder,
                                  const std::string& fileName) {
    const std::filesystem::path file = folder / fileName;
    auto failed = [&](int code) {
        return FolderLock(-1, State::Failed,
                          file.string() + ": " + std::system_category().message(code));
    };
    const int fd = OpenLockFile(file);
    if (fd < 0) return failed(errno);
    // The descriptor has an owner from here on, so an early return closes it or hands it to the
    // caller. The state stays Failed until flock succeeds.
    FolderLock lock(fd, State::Failed, {});
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(errno);
    if (!S_ISREG(st.st_mode)) {
        lock.error_ = file.string() + " is not a regular file";
        return lock;
    }
    // flock belongs to the open file, not to the process, so a second TryAcquire in the same
    // process also ends in HeldByAnother.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            lock.state_ = State::HeldByAnother;
            lock.error_ = file.string() + " is locked by another process";
        } else {
            lock.error_ = file.string() + ": " + std::system_category().message(errno);
        }
        return lock;
    }
    lock.state_ = State::Held;
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Failed)),
      error_(std::move(other.error_)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        // Without this the descriptor held so far would leak and keep its lock. The source is left
        // with -1, so its destructor closes nothing.
        Release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::Failed);
        error_ = std::move(other.error_);
    }
    return *this;
}

FolderLock::~FolderLock() {
    Release();
}

void FolderLock::Release() {
    // Closing the only descriptor of the open file ends the lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace Engine
