/*
 * Makes several holders compete for one lock file in temporary folders and checks the state each
 * attempt reports: held, held by another, or failed with a reason. Rivals inside the process are
 * local objects, whose scopes and moves decide when the lock comes free. Rivals in other processes
 * are forked children, which answer through a pipe or an exit status, since a failed expectation
 * in a child would not reach the parent's result. Attempts not kept in a variable release their
 * lock at the end of the statement.
 */
#include "engine/io/folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "io/temp_dir.h"

using Engine::FolderLock;
using State = Engine::FolderLock::State;
using KvTest::TempDir;

namespace {

constexpr const char* kName = "game.lock";

// A child process that takes the lock, tells the parent through a pipe, and waits to be
// killed.
class LockingChild {
public:
    explicit LockingChild(const std::filesystem::path& folder) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            FolderLock lock = FolderLock::TryAcquire(folder, kName);
            const char held = lock.Held() ? 'y' : 'n';
            if (::write(fds[1], &held, 1) != 1) _exit(2);
            // The loop never leaves the scope of lock, so its destructor does not run and only the
            // end of the process can free the folder.
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char held = 0;
        // Blocks until the child has tried the lock. If the fork failed or the child died first,
        // no write end is left open and the read returns 0, which counts as not held.
        held_ = ::read(fds[0], &held, 1) == 1 && held == 'y';
        ::close(fds[0]);
    }
    ~LockingChild() { Kill(); }
    bool Held() const { return held_; }
    // Waits for the child as well, so its descriptors are closed on return and the next attempt
    // cannot race with its exit. The reset to -1 makes the destructor's second call do nothing;
    // kill with -1 would signal every process the caller may reach.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST(FolderLockTest, OneHolderAtATimeAcrossAndWithinProcesses) {
    TempDir dir;
    {
        FolderLock first = FolderLock::TryAcquire(dir.Path(), kName);
        ASSERT_EQ(first.GetState(), State::Held) << first.Error();
        EXPECT_EQ(KvTest::Mode(dir / kName), 0600u);
        // Locks owned by the process, such as fcntl record locks, would be granted twice here;
        // each object has to count as a holder of its own.
        const FolderLock second = FolderLock::TryAcquire(dir.Path(), kName);
        EXPECT_EQ(second.GetState(), State::HeldByAnother);
        EXPECT_NE(second.Error().find((dir / kName).string()), std::string::npos);
        // A moved lock is still held, and the moved-from one releases nothing.
        std::optional<FolderLock> moved(std::move(first));
        EXPECT_TRUE(moved->Held());
        EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::HeldByAnother);
        // Assigning over a lock releases the one it held.
        TempDir other;
        FolderLock target = FolderLock::TryAcquire(other.Path(), kName);
        ASSERT_TRUE(target.Held());
        target = std::move(*moved);
        EXPECT_TRUE(target.Held());
        FolderLock refused = FolderLock::TryAcquire(other / "missing", kName);
        ASSERT_EQ(refused.GetState(), State::Failed);
        refused = FolderLock::TryAcquire(dir.Path(), kName);
        EXPECT_EQ(refused.GetState(), State::HeldByAnother) << "the state comes along";
        EXPECT_NE(refused.Error().find((dir / kName).string()), std::string::npos)
            << "and so does the reason";
        EXPECT_EQ(FolderLock::TryAcquire(other.Path(), kName).GetState(), State::Held)
            << "the replaced lock is released";
        EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::HeldByAnother);
        moved.reset();
        EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::HeldByAnother)
            << "the moved-from lock releases nothing";
        // The right side runs first and takes the other folder; the assignment then drops the lock
        // on dir, which target had from the move.
        target = FolderLock::TryAcquire(other.Path(), kName);
        EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::Held)
            << "free again once its holder is gone";
    }

    // Another process: held while it lives, free once it is killed without a chance to clean up.
    LockingChild child(dir.Path());
    ASSERT_TRUE(child.Held());
    EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::HeldByAnother);
    child.Kill();
    EXPECT_EQ(FolderLock::TryAcquire(dir.Path(), kName).GetState(), State::Held);
}

// A folder the game may not write to still takes the lock through the lock file it holds
// (root ignores folder permissions, so a child that has given it up tries).
TEST(FolderLockTest, AnUnwritableFolderIsLockedThroughItsExistingLockFile) {
    TempDir dir, bare;
    { const FolderLock made = FolderLock::TryAcquire(dir.Path(), kName); }
    ::chmod(bare.Path().c_str(), 0555);
    ::chmod((dir / kName).c_str(), 0644);
    ::chmod(dir.Path().c_str(), 0555);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(10);
        if (::access(dir.Path().c_str(), W_OK) == 0) _exit(11);
        // A child that was root no longer owns the lock file, and mode 0644 lets it read but not
        // write it, so a read-only open has to be enough.
        const FolderLock lock = FolderLock::TryAcquire(dir.Path(), kName);
        if (!lock.Held()) _exit(12);
        // Without a lock file there is nothing to lock through, and the reason says why.
        const FolderLock none = FolderLock::TryAcquire(bare.Path(), kName);
        if (none.GetState() != State::Failed ||
            none.Error() != (bare / kName).string() + ": Permission denied")
            _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod(dir.Path().c_str(), 0700);
    ::chmod(bare.Path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not give up root, 11: folder writable, 12: no lock, 13: wrong failure";
}

TEST(FolderLockTest, ALockFileThatIsNoRegularFileFailsWithoutWaiting) {
    struct Case {
        const char* what;
        void (*put)(const std::filesystem::path&);
    };
    // Opening a FIFO can block until its other end is opened, which would hang the test. The link
    // points at a missing name, which an open that follows links and creates files would bring
    // into being.
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"a link",
         [](const std::filesystem::path& p) {
             std::filesystem::create_symlink(p.parent_path() / "elsewhere", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.put(dir / kName);
        const FolderLock lock = FolderLock::TryAcquire(dir.Path(), kName);
        EXPECT_EQ(lock.GetState(), State::Failed);
        EXPECT_NE(lock.Error().find((dir / kName).string()), std::string::npos) << lock.Error();
        EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere")) << "nothing made through a link";
    }
    TempDir dir;
    EXPECT_EQ(FolderLock::TryAcquire(dir / "missing", kName).GetState(), State::Failed);
}

}  // namespace
