#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "io/temp_dir.h"

using Engine::ReadError;
using Engine::ReadFile;
using Engine::SaveFileAtomically;
using KvTest::Entries;
using KvTest::Mode;
using KvTest::Slurp;
using KvTest::TempDir;

namespace {

// Runs `fn` in a forked child; returns its exit status and whatever it wrote to the pipe.
struct ChildResult {
    int status = -1;
    std::string text;
};

template <typename Fn>
ChildResult RunInChild(Fn fn) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        const int status = fn(text);
        if (!text.empty() && ::write(fds[1], text.data(), text.size()) < 0) _exit(253);
        _exit(status);
    }
    ::close(fds[1]);
    ChildResult result;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        result.text.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    result.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 1000 + WTERMSIG(ws);
    return result;
}

}  // namespace

TEST(AtomicSave, WritesNewFileOwnerOnlyAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto path = dir / "settings.json";
    ASSERT_TRUE(SaveFileAtomically(path, "first")) << "save failed";
    EXPECT_EQ(Slurp(path), "first");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicSave, OverwriteReplacesContentsAndTightensMode) {
    TempDir dir;
    const auto path = dir / "wallet.json";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("an older and much longer content than the new one", f);
        std::fclose(f);
        ::chmod(path.c_str(), 0644);
    }
    ASSERT_TRUE(SaveFileAtomically(path, "new"));
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_EQ(Mode(path), 0600u);
    // Empty and binary contents are saved exactly.
    const std::string binary("a\0b\xff\n", 5);
    ASSERT_TRUE(SaveFileAtomically(path, binary));
    EXPECT_EQ(Slurp(path), binary);
    ASSERT_TRUE(SaveFileAtomically(path, ""));
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(Entries(dir.Path()).size(), 1u);
}

TEST(AtomicSave, MissingFolderOrFolderTargetFailsWithErrnoText) {
    TempDir dir;
    const Engine::SaveResult missing = SaveFileAtomically(dir / "no-such-dir" / "f", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.errorCode, ENOENT);
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;

    std::filesystem::create_directory(dir / "sub");
    const Engine::SaveResult ontoFolder = SaveFileAtomically(dir / "sub", "x");
    ASSERT_FALSE(ontoFolder);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"sub"}) << "temporary file left behind";
}

// A write that stops short and then fails (file size limit): the loop must not report success,
// and the earlier file must survive.
TEST(AtomicSave, ShortWriteThenErrorKeepsEarlierFile) {
    TempDir dir;
    const auto path = dir / "f";
    ASSERT_TRUE(SaveFileAtomically(path, "earlier"));
    const ChildResult r = RunInChild([&](std::string& text) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const Engine::SaveResult res = SaveFileAtomically(path, std::string(5000, 'x'));
        text = res.error;
        return res.errorCode;
    });
    EXPECT_EQ(r.status, EFBIG) << r.text;
    EXPECT_NE(r.text.find("write"), std::string::npos) << r.text;
    EXPECT_EQ(Slurp(path), "earlier");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"f"});
}

// A save killed in the middle of its write (the file size limit's signal, left at its default
// action) leaves its temporary file behind; both sweeps recognise it and nothing else.
TEST(AtomicSave, LeftoverOfAKilledSaveIsSwept) {
    TempDir dir;
    const auto path = dir / "f";
    ASSERT_TRUE(SaveFileAtomically(path, "earlier"));
    ASSERT_TRUE(SaveFileAtomically(dir / "other", "other"));
    for (const bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "RemoveStaleTempFilesIn" : "RemoveStaleTempFiles");
        const ChildResult r = RunInChild([&](std::string&) {
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(SIGXFSZ, SIG_DFL);
            rlimit lim{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            (void)SaveFileAtomically(path, std::string(5000, 'x'));
            return 0;
        });
        ASSERT_EQ(r.status, 1000 + SIGXFSZ) << "the save was not cut short";
        ASSERT_EQ(Entries(dir.Path()).size(), 3u) << "no temporary file left to sweep";
        EXPECT_EQ(wholeFolder ? Engine::RemoveStaleTempFilesIn(
                                    dir.Path(), [](std::string_view name) { return name == "f"; })
                                    .size()
                              : Engine::RemoveStaleTempFiles(path),
                  1u);
        EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"f", "other"}));
        EXPECT_EQ(Slurp(path), "earlier");
    }
}

// Tests run as root, which ignores folder permissions; the save is therefore attempted by a
// child that has given up root.
TEST(AtomicSave, UnwritableFolderFailsAndKeepsEarlierFile) {
    TempDir dir;
    const auto folder = dir / "ro";
    std::filesystem::create_directory(folder);
    const auto path = folder / "f";
    ASSERT_TRUE(SaveFileAtomically(path, "earlier"));
    ::chmod(path.c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    ::chmod(dir.Path().c_str(), 0755);
    const ChildResult r = RunInChild([&](std::string& text) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 252;
        const Engine::SaveResult res = SaveFileAtomically(path, "replacement");
        text = res.error;
        return res.errorCode;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.status, EACCES) << r.text;
    EXPECT_NE(r.text.find("Permission denied"), std::string::npos) << r.text;
    EXPECT_EQ(Slurp(path), "earlier");
}

// --- failures injected with strace ---

class AtomicSaveInjected : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("strace -o /dev/null -qq true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is not available (or ptrace is not permitted); install it with "
                            "scripts/setup.sh to run the injected-failure tests";
        path_ = dir_ / "settings.json";
        ASSERT_TRUE(SaveFileAtomically(path_, "earlier contents"));
    }

    // Runs the save tool under strace with `inject`; returns the tool's exit status.
    int RunTool(const std::string& inject, const std::string& content) {
        const std::string cmd =
            "strace -f -qq -o /dev/null -e trace=write,fsync -e inject=" + inject + " '" +
            KV_ATOMIC_SAVE_TOOL + "' '" + path_.string() + "' '" + content + "' 2>/dev/null";
        const int ws = std::system(cmd.c_str());
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }

    TempDir dir_;
    std::filesystem::path path_;
};

TEST_F(AtomicSaveInjected, FailedWriteOrFileSyncKeepsEarlierFile) {
    struct Case {
        const char* inject;
        int expectedErrno;
    };
    const Case cases[] = {
        {"write:error=ENOSPC", ENOSPC},
        {"write:error=EIO", EIO},
        {"fsync:error=EIO", EIO},  // the temporary file's fsync is the first one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inject);
        EXPECT_EQ(RunTool(c.inject, "replacement"), c.expectedErrno);
        EXPECT_EQ(Slurp(path_), "earlier contents");
        EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"settings.json"})
            << "temporary file left";
    }
}

TEST_F(AtomicSaveInjected, InterruptedWriteIsRetried) {
    EXPECT_EQ(RunTool("write:error=EINTR:when=1", "replacement"), 0);
    EXPECT_EQ(Slurp(path_), "replacement");
}

TEST_F(AtomicSaveInjected, FailedFolderSyncIsReportedAfterTheRename) {
    // The second fsync is the folder's: the new contents are in place, but the save must not
    // claim success.
    EXPECT_EQ(RunTool("fsync:error=EIO:when=2", "replacement"), EIO);
    EXPECT_EQ(Slurp(path_), "replacement");
    EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"settings.json"});
}

// --- killed mid-save ---

namespace {

// Distinct, self-describing contents: "#<round>#<length>#" followed by a filler that depends
// on the round, so a mix of two saves or a cut file is recognisable.
std::string Contents(int round) {
    const std::size_t length = 1000 + static_cast<std::size_t>(round % 7) * 20000;
    std::string s = "#" + std::to_string(round) + "#" + std::to_string(length) + "#";
    s.append(length, static_cast<char>('a' + round % 26));
    return s;
}

bool IsCompleteContents(const std::string& s) {
    if (s.empty() || s[0] != '#') return false;
    const auto second = s.find('#', 1);
    if (second == std::string::npos) return false;
    return s == Contents(std::atoi(s.substr(1, second - 1).c_str()));
}

}  // namespace

TEST(AtomicSave, KillAtRandomMomentsNeverLeavesAMixedFile) {
    TempDir dir;
    const auto path = dir / "state.json";
    ASSERT_TRUE(SaveFileAtomically(path, Contents(0)));
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int round = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int kill = 0; kill < 40 && std::chrono::steady_clock::now() < deadline; ++kill) {
        const int first = round;
        round += 100000;  // every child saves its own distinct series
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = first;; ++i)
                if (!SaveFileAtomically(path, Contents(i))) _exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int ws = 0;
        ::waitpid(pid, &ws, 0);
        ASSERT_TRUE(WIFSIGNALED(ws)) << "the saving child stopped by itself (a save failed)";
        const Engine::ReadResult r = ReadFile(path);
        ASSERT_TRUE(r.Ok()) << r.error;
        ASSERT_TRUE(IsCompleteContents(r.bytes))
            << "kill " << kill << " left a mixed or cut file of " << r.bytes.size() << " bytes";
    }
    // Only stray temporary files may remain, and they are recognised and removed.
    Engine::RemoveStaleTempFiles(path);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"state.json"});
}

// --- reading ---

TEST(ReadFileTest, ReportsMissingTooLargeAndFolder) {
    TempDir dir;
    ASSERT_TRUE(SaveFileAtomically(dir / "f", "0123456789"));
    EXPECT_EQ(ReadFile(dir / "f").bytes, "0123456789");
    EXPECT_TRUE(ReadFile(dir / "f", 10).Ok());
    EXPECT_EQ(ReadFile(dir / "f", 9).kind, ReadError::TooLarge);
    EXPECT_EQ(ReadFile(dir / "missing").kind, ReadError::NotFound);
    EXPECT_EQ(ReadFile(dir / "f" / "below").kind, ReadError::NotFound);
    EXPECT_EQ(ReadFile(dir.Path()).kind, ReadError::NotAFile);
    // Neither a FIFO without a writer nor an endless device holds the read up; the reason
    // names the file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    for (const char* name : {"fifo", "zero"}) {
        const Engine::ReadResult r = ReadFile(dir / name);
        EXPECT_EQ(r.kind, ReadError::NotAFile) << name;
        EXPECT_EQ(r.error, (dir / name).string() + " is not a regular file");
    }
}

TEST(EnsurePrivateDirectoryTest, CreatesNestedFoldersOwnerOnly) {
    TempDir dir;
    const auto deep = dir / "a" / "b" / "c";
    ASSERT_TRUE(Engine::EnsurePrivateDirectory(deep));
    EXPECT_EQ(Mode(dir / "a"), 0700u);
    EXPECT_EQ(Mode(deep), 0700u);
    EXPECT_TRUE(Engine::EnsurePrivateDirectory(deep)) << "an existing folder is fine";
    ASSERT_TRUE(SaveFileAtomically(dir / "file", "x"));
    EXPECT_EQ(Engine::EnsurePrivateDirectory(dir / "file").errorCode, ENOTDIR);

    // A relative name (as --data-dir may give) is made in the working folder.
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const Engine::SaveResult relative = Engine::EnsurePrivateDirectory("rel");
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(relative) << relative.error;
    EXPECT_EQ(Mode(dir / "rel"), 0700u);

    // A folder that cannot be made fails with the system's reason (root ignores folder
    // permissions, so a child that has given it up tries).
    std::filesystem::create_directory(dir / "ro");
    ::chmod((dir / "ro").c_str(), 0555);
    ::chmod(dir.Path().c_str(), 0755);
    const ChildResult r = RunInChild([&](std::string& text) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 252;
        const Engine::SaveResult made = Engine::EnsurePrivateDirectory(dir / "ro" / "data");
        text = made.error;
        return made.errorCode;
    });
    EXPECT_EQ(r.status, EACCES) << r.text;
    EXPECT_FALSE(std::filesystem::exists(dir / "ro" / "data"));
}
