// MoveAside: a file leaves its name for the first free "<file><tag>[-n]" and nothing that
// already stands there is replaced.
#include "engine/io/move_aside.h"

#include <fstream>

#include "temp_dir.h"

namespace {

using KvTest::Slurp;
using KvTest::TempDir;

void Write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(MoveAside, TakesTheFirstFreeNameAndReplacesNothing) {
    TempDir dir;
    const std::filesystem::path file = dir / "Hero123.json";
    // Earlier copies hold the first two names; a folder holds the third.
    Write(dir / "Hero123.json.kept", "first");
    Write(dir / "Hero123.json.kept-2", "second");
    std::filesystem::create_directory(dir / "Hero123.json.kept-3");
    Write(file, "third");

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
}

}  // namespace
