// One process at a time in a folder: an advisory lock (flock) on a lock file in it. The lock
// lasts as long as its FolderLock and ends with the process however it ends (the kernel drops
// it on exit, on a crash and on kill -9 alike), so a lock never outlives the process that took
// it. Only processes that ask for the same lock are kept apart; nothing else is prevented.
#pragma once

#include <filesystem>
#include <string>

namespace Engine {

class [[nodiscard]] FolderLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldByAnother,  // another FolderLock holds it (this process or another)
        Failed,         // the lock file cannot be opened or locked; see Error()
    };

    // Takes the lock through `folder`/`fileName` without waiting: creates the file (0600) when
    // it is missing, opens an existing one read-only when the folder cannot be written, and
    // refuses anything that is not a regular file (a link, a folder, a FIFO).
    static FolderLock TryAcquire(const std::filesystem::path& folder, const std::string& fileName);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    State GetState() const { return state_; }
    bool Held() const { return state_ == State::Held; }
    // Why the lock is not held: the lock file's path and the reason.
    const std::string& Error() const { return error_; }

private:
    FolderLock(int fd, State state, std::string error)
        : fd_(fd), state_(state), error_(std::move(error)) {}
    void Release();

    int fd_ = -1;
    State state_ = State::Failed;
    std::string error_;
};

}  // namespace Engine
