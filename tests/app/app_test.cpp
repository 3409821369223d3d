// The whole program in-process: command line, first scene, script, exit codes.
#include "app/app.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("kv_app_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Script(const std::string& text) {
        auto p = dir / "script.kvs";
        std::ofstream(p) << text;
        return p.string();
    }
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return App::RunApp(args, out, err);
    }
    std::filesystem::path dir;
    std::ostringstream out, err;
};

TEST_F(AppTest, SplashHandsOverToCorvanelAndCreatesTheDataFolder) {
    auto data = (dir / "data" / "nested").string();
    int code = Run(
        {"--headless", "--data-dir", data, "--script", Script("frames 2\ndump Canvas/Title\n")});
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("Title: Rect("), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Text(\"Corvanel\")"), std::string::npos) << out.str();
    EXPECT_TRUE(std::filesystem::is_directory(data)) << "the data folder is created";
    EXPECT_EQ(std::filesystem::status(data).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all)
        << "and private to its owner";
}

TEST_F(AppTest, ProcessWideObjectsOfSplashSurviveIntoCorvanel) {
    int code = Run(
        {"--headless", "--data-dir", dir.string(), "--script",
         Script("frames 2\ndump WalletManager\ndump SceneController\ndump MainThreadExecutor\n")});
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("WalletManager: WalletManager"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("MainThreadExecutor: VeyraMainThreadDispatcher"), std::string::npos)
        << out.str();
    code = Run({"--headless", "--data-dir", dir.string(), "--script",
                Script("frames 2\ndump AudioManager\n")});
    EXPECT_EQ(code, 0) << err.str();
    for (const char* sound :
         {"Fire", "Gunfire", "Footstep", "Explosion", "ButtonClick", "MenuOpen"})
        EXPECT_NE(out.str().find("AudioSource(\"" + std::string(sound) + "\""), std::string::npos)
            << sound;
}

TEST_F(AppTest, FailingScriptExitsOneWithFileAndLineOnStderr) {
    auto file = Script("frames 1\nclick Canvas/Nowhere\n");
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--script", file}), 1);
    EXPECT_EQ(err.str(), "keepvale: script " + file + ":2: no object at path 'Canvas/Nowhere'\n");
}

TEST(PrintConsole, EveryLineWithItsLevelOnePerLine) {
    Engine::Engine engine;
    std::ostringstream out;
    App::PrintConsoleTo(engine.console(), out);
    engine.console().Info("one");
    engine.console().Warning("two");
    engine.console().Error("three");
    EXPECT_EQ(out.str(), "[info] one\n[warning] two\n[error] three\n");
}

TEST_F(AppTest, UnknownFirstSceneExitsTwo) {
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--scene", "Nowhere"}), 2);
    EXPECT_EQ(err.str(), "keepvale: unknown scene 'Nowhere'\n");
}

TEST_F(AppTest, FramesRunsThatManyFramesAndQuitEndsARunWithZero) {
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--frames", "5"}), 0) << err.str();
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--script",
                   Script("quit\nclick Nowhere\n")}),
              0);
}

TEST_F(AppTest, BadCommandLinesExitTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* starts;
    };
    const Case cases[] = {
        {{"--headless", "--frames", "-3"},
         "keepvale: --frames needs a count of 0 or more, got '-3'"},
        {{"--headless", "--seed", "x"}, "keepvale: --seed needs a number"},
        {{"--headless", "--data-dir"}, "keepvale: --data-dir needs a folder"},
        {{"--bogus"}, "keepvale: unknown argument '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        EXPECT_EQ(Run(c.args), 2);
        EXPECT_EQ(err.str().rfind(c.starts, 0), 0u) << err.str();
    }
}

TEST_F(AppTest, WindowedModeWithoutADisplaySaysSoAndFails) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The window module writes its explanation to the process's standard error.
    EXPECT_EQ(Run({"--data-dir", dir.string()}), 3);
}

TEST_F(AppTest, MissingScriptFileFails) {
    EXPECT_EQ(
        Run({"--headless", "--data-dir", dir.string(), "--script", (dir / "none.kvs").string()}),
        1);
    EXPECT_NE(err.str().find("cannot read script"), std::string::npos);
}

}  // namespace
