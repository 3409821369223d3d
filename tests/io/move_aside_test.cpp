// MoveAside: a file leaves its name for the first free "<file><tag>[-n]" and nothing that
// already stands there is replaced.
#include "engine/io/move_aside.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "temp_dir.h"

namespace {

using KvTest::Slurp;
using KvTest::TempDir;

void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(MoveAside, TakesTheFirstFreeNameAndReplacesNothing) {
    TempDir dir;
    const std::filesystem::path file = dir / "Hero123.json";
    // Earlier copies hold the first two names; a folder holds the third.
    Write(dir / "Hero123.json.kept", "first");
    Write(dir / "Hero123.json.kept-2", "second");
    std::filesystem::create_directory(dir / "Hero123.json.kept-3");
    Write(file, "third");
    const int descriptors = OpenDescriptors();

    const Engine::MoveAsideResult moved = Engine::MoveAside(file, ".kept");
    ASSERT_TRUE(moved.Ok()) << moved.status.error;
    EXPECT_EQ(moved.to, dir / "Hero123.json.kept-4");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Slurp(moved.to), "third");
    EXPECT_EQ(Slurp(dir / "Hero123.json.kept"), "first");
    EXPECT_EQ(Slurp(dir / "Hero123.json.kept-2"), "second");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Hero123.json.kept-3"));

    // A folder moves too; a missing file is a failure with the system's reason.
    std::filesystem::create_directory(file);
    const Engine::MoveAsideResult folder = Engine::MoveAside(file, ".kept");
    ASSERT_TRUE(folder.Ok()) << folder.status.error;
    EXPECT_EQ(folder.to, dir / "Hero123.json.kept-5");
    const Engine::MoveAsideResult missing = Engine::MoveAside(file, ".kept");
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.status.error, "move aside " + file.string() + ": No such file or directory");
    EXPECT_EQ(OpenDescriptors(), descriptors) << "the folder synced is closed again";
}

// The thousandth name is the last one tried; with it taken too, the move fails and the file
// stays where it is.
TEST(MoveAside, TriesAThousandNames) {
    TempDir dir;
    const std::filesystem::path file = dir / "settings.json";
    Write(dir / "settings.json.damaged", "1");
    for (int n = 2; n <= 999; ++n) Write(dir / ("settings.json.damaged-" + std::to_string(n)), "");
    Write(file, "last");
    const Engine::MoveAsideResult moved = Engine::MoveAside(file, ".damaged");
    ASSERT_TRUE(moved.Ok()) << moved.status.error;
    EXPECT_EQ(moved.to, dir / "settings.json.damaged-1000");

    Write(file, "one too many");
    const Engine::MoveAsideResult full = Engine::MoveAside(file, ".damaged");
    EXPECT_FALSE(full.Ok());
    EXPECT_EQ(full.status.errorCode, EEXIST);
    EXPECT_EQ(Slurp(file), "one too many");
    EXPECT_EQ(Slurp(dir / "settings.json.damaged-1000"), "last");
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.damaged-1001"));
}

// On a file system that cannot refuse a rename's replace (renameat2 answers EINVAL or ENOSYS),
// the move is a hard link to the free name and the removal of the old one; an earlier copy is
// still never replaced. Any other refusal of the rename is the move's failure.
TEST(MoveAside, WithoutNoReplaceRenameLinksInsteadAndOtherRefusalsFail) {
    if (std::system("strace -o /dev/null -qq true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not available (or ptrace is not permitted); install it with "
                        "scripts/setup.sh to run the injected-failure tests";
    struct Case {
        const char* inject;
        int status;  // the tool's exit status: 0, or the failure's errno
    };
    const Case cases[] = {
        {"renameat2:error=EINVAL", 0},
        {"renameat2:error=ENOSYS", 0},
        {"renameat2:error=EPERM", EPERM},
        // The old name cannot be removed after the link: the file still stands there.
        {"renameat2:error=EINVAL -e inject=unlink:error=EIO:when=1", EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inject);
        TempDir dir;
        const std::filesystem::path file = dir / "Hero123.json";
        Write(file, "current");
        Write(dir / "Hero123.json.kept", "earlier");
        const std::string cmd =
            std::string("strace -f -qq -o /dev/null -e trace=renameat2,unlink -e inject=") +
            c.inject + " '" + KV_ATOMIC_SAVE_TOOL + "' --move-aside '" + file.string() +
            "' .kept 2>/dev/null";
        FILE* tool = ::popen(cmd.c_str(), "r");
        ASSERT_NE(tool, nullptr);
        char line[4096] = {};
        const bool said = std::fgets(line, sizeof line, tool) != nullptr;
        const int ws = ::pclose(tool);
        ASSERT_TRUE(WIFEXITED(ws));
        EXPECT_EQ(WEXITSTATUS(ws), c.status);
        EXPECT_EQ(Slurp(dir / "Hero123.json.kept"), "earlier");
        if (c.status == 0) {
            EXPECT_TRUE(said);
            EXPECT_EQ(std::string(line), (dir / "Hero123.json.kept-2").string() + "\n");
            EXPECT_EQ(Slurp(dir / "Hero123.json.kept-2"), "current");
            EXPECT_FALSE(std::filesystem::exists(file)) << "the old name is gone";
        } else {
            EXPECT_FALSE(said);
            EXPECT_EQ(Slurp(file), "current");
            EXPECT_FALSE(std::filesystem::exists(dir / "Hero123.json.kept-2"));
        }
    }
}

}  // namespace
