// The whole program in-process: command line, first scene, script, exit codes.
#include "app/app.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"

namespace {

namespace fs = std::filesystem;

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // Saves the present value before changing it, so scopes on one variable nest: an inner one
    // puts back what the outer one set. In the word-list test this brings back the folder that
    // SetUp chose.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string at once, because the pointer from getenv may stop
        // being valid when setenv changes that variable.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        // An unset variable and one set to empty text are different states, so the optional
        // decides between setting the old value again and unsetting the name.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would run the destructor a second time and write the old value back at a moment
    // nobody expects.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers here pass string
    // literals or App::kDataEnvVar.
    const char* name_;
    std::optional<std::string> old_;
};

// Fixture for whole-program runs: each test gets its own empty folder, a way to write a script
// into it, and Run, which collects what the program prints. The folder often doubles as the
// player's data folder.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture running side by
        // side in separate processes do not share a folder.
        dir = std::filesystem::temp_directory_path() /
              ("kv_app_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The same name can come back in a later run, and a run that was cut short never reached
        // TearDown, so leftovers are cleared before the folder is made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The test binary has no data beside it: the runs read the source tree's.
        ::setenv(App::kDataEnvVar, KV_SOURCE_DIR "/data", 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Script(const std::string& text) {
        auto p = dir / "script.kvs";
        // The stream is a temporary: it is closed, and so flushed, at the end of this statement,
        // before the program reads the file. Each call overwrites the same script.kvs, so a test
        // has one script at a time.
        std::ofstream(p) << text;
        return p.string();
    }
    // Runs the program in this process and returns its exit code. Both streams are emptied first,
    // so `out` and `err` describe the latest run only; check them before calling Run again.
    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return App::RunApp(args, out, err);
    }
    std::filesystem::path dir;
    std::ostringstream out, err;
};

// Neither `data` nor `nested` exists beforehand, so the run has to create the whole chain. The
// title text is looked for after two frames, without naming a first scene.
TEST_F(AppTest, SplashHandsOverToCorvanelAndCreatesTheDataFolder) {
    auto data = (dir / "data" / "nested").string();
    int code = Run(
        {"--headless", "--data-dir", data, "--script", Script("frames 2\ndump Canvas/Title\n")});
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(out.str().find("Title: Rect("), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Text(\"Corvanel\")"), std::string::npos) << out.str();
    EXPECT_TRUE(std::filesystem::is_directory(data)) << "the data folder is created";
    // The mask keeps the nine permission bits and drops set-id and sticky bits, so this demands
    // exactly 0700: everything for the owner, nothing for group or others.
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
    // A second, separate run on the same data folder. The script file can be overwritten here
    // because the first run has already returned.
    code = Run({"--headless", "--data-dir", dir.string(), "--script",
                Script("frames 2\ndump AudioManager\n")});
    EXPECT_EQ(code, 0) << err.str();
    for (const char* sound :
         {"Fire", "Gunfire", "Footstep", "Explosion", "ButtonClick", "MenuOpen"})
        EXPECT_NE(out.str().find("AudioSource(\"" + std::string(sound) + "\""), std::string::npos)
            << sound;
}

// The failing click is the second line of the script, hence ":2:" in the message. The whole of
// standard error is compared, so any additional line there fails the test too.
TEST_F(AppTest, FailingScriptExitsOneWithFileAndLineOnStderr) {
    auto file = Script("frames 1\nclick Canvas/Nowhere\n");
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--script", file}), 1);
    EXPECT_EQ(err.str(), "keepvale: script " + file + ":2: no object at path 'Canvas/Nowhere'\n");
}

// Needs no folder and no program run: the console is connected to the stream first, then given one
// message of each level, and the text must come out in the order of the calls.
TEST(PrintConsole, EveryLineWithItsLevelOnePerLine) {
    Engine::Engine engine;
    std::ostringstream out;
    App::PrintConsoleTo(engine.console(), out);
    engine.console().Info("one");
    engine.console().Warning("two");
    engine.console().Error("three");
    EXPECT_EQ(out.str(), "[info] one\n[warning] two\n[error] three\n");
}

// The list of scenes is compared word for word, so adding or renaming a scene means updating this
// text. 'Main Menu' stands before 'MainMenu' because a space sorts before 'M'.
TEST_F(AppTest, UnknownFirstSceneExitsTwo) {
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--scene", "Nowhere"}), 2);
    EXPECT_EQ(err.str(),
              "keepvale: unknown scene 'Nowhere'; the scenes are: 'Corvanel' 'GameScene' "
              "'Main Menu' 'MainMenu' 'Splash'\n");
}

TEST_F(AppTest, FramesRunsThatManyFramesAndQuitEndsARunWithZero) {
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--frames", "5"}), 0) << err.str();
    // The click after `quit` names an object that does not exist and would end the run with 1, as
    // in the failing-script test. Getting 0 shows that the rest of the script is not run.
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--script",
                   Script("quit\nclick Nowhere\n")}),
              0);
}

TEST_F(AppTest, BadCommandLinesExitTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* starts;
    };
    // Each row gives the start of the expected message. Rows cover a missing value, an empty
    // joined value, a value given to a flag that takes none, and the seed's upper limit:
    // 4294967295 is the largest 32-bit number, so 4294967296 is the first one refused. "-3" is
    // read as the value of --frames, not as another option.
    const Case cases[] = {
        {{"--headless", "--frames", "-3"},
         "keepvale: --frames needs a count of 0 or more, got '-3'"},
        {{"--headless", "--seed", "x"}, "keepvale: --seed needs a number"},
        {{"--headless", "--data-dir"}, "keepvale: --data-dir needs a folder"},
        {{"--bogus"}, "keepvale: unknown argument '--bogus'"},
        {{"--bogus=1"}, "keepvale: unknown argument '--bogus=1'"},
        {{"--headless=yes"}, "keepvale: --headless takes no value"},
        {{"--headless", "--data-dir="}, "keepvale: --data-dir needs a folder"},
        {{"--headless", "--frames=x"}, "keepvale: --frames needs a count of 0 or more, got 'x'"},
        {{"--headless", "--data"}, "keepvale: --data needs a folder"},
        {{"--headless", "--seed=abc"},
         "keepvale: --seed needs a number from 0 to 4294967295, got 'abc'"},
        {{"--seed", "4294967296"}, "keepvale: --seed needs a number"},
        {{"--script", "x.kvs"}, "keepvale: --script needs --headless"},
        {{"--script=x.kvs", "--frames", "3"}, "keepvale: --script needs --headless"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        EXPECT_EQ(Run(c.args), 2);
        // rfind with position 0 can match only at the very start, so this is a "starts with"
        // check; the message may go on after the part in the table.
        EXPECT_EQ(err.str().rfind(c.starts, 0), 0u) << err.str();
        EXPECT_NE(err.str().find("\nusage: keepvale [--data-dir DIR]"), std::string::npos)
            << "and the usage follows: " << err.str();
    }
}

// Passes every value as --name=value, and then checks effects: the data folder is created at the
// joined path, and the joined script really runs. A script and a frame count are accepted
// together.
TEST_F(AppTest, JoinedValuesWorkAsSeparateOnes) {
    auto data = dir / "joined";
    int code = Run({"--headless", "--data-dir=" + data.string(), "--scene=Splash", "--seed=7",
                    "--script=" + Script("frames 2\ndump Canvas/Title\n"), "--frames=1"});
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_NE(out.str().find("Text(\"Corvanel\")"), std::string::npos) << out.str();
}

TEST_F(AppTest, HelpShowsBothFormsAndVersionPrintsTheVersion) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage: keepvale [--data-dir DIR]"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("keepvale --headless [--data-dir DIR]"), std::string::npos);
    EXPECT_NE(out.str().find("--name=value"), std::string::npos);
    EXPECT_NE(out.str().find("keepvale --help | --script-help | --version"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), 0);
    // KV_TEST_VERSION is a string literal supplied by the build, joined to its neighbours by the
    // compiler. The comparison is exact: the version line is all that is printed.
    EXPECT_EQ(out.str(), "keepvale " KV_TEST_VERSION "\n");
    EXPECT_EQ(Run({"--script-help"}), 0);
    EXPECT_NE(out.str().find("  expect-log-contains TEXT "), std::string::npos) << out.str();
}

// Without --data-dir the player's folder follows the XDG base-directory rule: a relative or
// empty XDG_DATA_HOME is ignored.
TEST_F(AppTest, DefaultDataFolderFollowsTheBaseDirectoryRule) {
    const fs::path home = dir / "home";
    struct Case {
        const char* why;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"absolute XDG_DATA_HOME", (dir / "xdg").string(), dir / "xdg" / "keepvale"},
        {"relative XDG_DATA_HOME", std::string("rel-xdg"), home / ".local/share/keepvale"},
        {"empty XDG_DATA_HOME", std::string(), home / ".local/share/keepvale"},
        {"no XDG_DATA_HOME", std::nullopt, home / ".local/share/keepvale"},
    };
    const fs::path cwd = fs::current_path();
    // A relative XDG_DATA_HOME would be resolved against the working folder. Moving into the
    // test's own folder makes such a mistake visible as dir/rel-xdg, and keeps it out of the place
    // the tests were started from.
    fs::current_path(dir);
    ScopedEnv homeEnv("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Three of the four cases expect the same folder under home. Clearing it before each one
        // proves that this very run created it, not the run before.
        fs::remove_all(home);
        fs::remove_all(dir / "xdg");
        // Lives for one pass of the loop, so each case starts from the variable's original state.
        // nullopt becomes a null pointer, which unsets the variable instead of setting it to
        // empty.
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg ? c.xdg->c_str() : nullptr);
        EXPECT_EQ(Run({"--headless", "--frames", "0"}), 0) << err.str();
        EXPECT_TRUE(fs::is_directory(c.expected));
        EXPECT_FALSE(fs::exists(dir / "rel-xdg")) << "nothing under the working folder";
    }
    // The working folder belongs to the whole process, and TearDown is about to delete the folder
    // we are standing in.
    fs::current_path(cwd);
}

// Calls the lookup directly with a made-up environment and executable folder. The order it pins
// down is the --data flag, then KEEPVALE_DATA_DIR, then the installed share folder or the `data`
// folder beside the executable. An explicit choice without data is an error and does not fall
// through to the next place.
TEST(FindPackagedData, ExplicitChoiceElseInstalledElseBuildTreeCopy) {
    const fs::path root =
        fs::temp_directory_path() / ("kv_find_data_" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Makes a folder that the lookup accepts as game data. The presence of bip39-english.txt is
    // enough here: one word passes, since the list's contents are checked when the game starts,
    // not by this lookup.
    auto withData = [&](const fs::path& d) {
        fs::create_directories(d);
        std::ofstream(d / "bip39-english.txt") << "abandon\n";
        return d;
    };
    const fs::path installedBin = root / "prefix/bin";
    fs::create_directories(installedBin);
    const fs::path installed = withData(root / "prefix/share/keepvale");
    const fs::path buildBin = root / "build/src/app";
    const fs::path buildCopy = withData(buildBin / "data");
    const fs::path chosen = withData(root / "chosen");
    const fs::path empty = root / "empty";
    fs::create_directories(empty);

    struct Case {
        const char* why;
        std::optional<fs::path> flag;
        std::map<std::string, std::string> env;
        fs::path exeDir;
        fs::path expected;    // empty: none found
        const char* message;  // part of the error when none is found
    };
    // In the "--data wins" row the variable points at a folder without data, which is refused when
    // it is the choice in effect. Success there shows that the variable is not consulted once the
    // flag is given.
    const Case cases[] = {
        {"installed layout", {}, {}, installedBin, installed, ""},
        {"build tree copy", {}, {}, buildBin, buildCopy, ""},
        {"--data wins", chosen, {{"KEEPVALE_DATA_DIR", empty.string()}}, installedBin, chosen, ""},
        {"environment next",
         {},
         {{"KEEPVALE_DATA_DIR", chosen.string()}},
         installedBin,
         chosen,
         ""},
        {"an empty variable is no choice",
         {},
         {{"KEEPVALE_DATA_DIR", ""}},
         buildBin,
         buildCopy,
         ""},
        {"--data without data is refused", empty, {}, installedBin, {}, "--data points at"},
        {"the variable without data is refused",
         {},
         {{"KEEPVALE_DATA_DIR", empty.string()}},
         installedBin,
         {},
         "KEEPVALE_DATA_DIR points at"},
        {"nothing beside the executable", {}, {}, empty, {}, "no game data found (looked in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The lookup gets its environment through this function, so the real variables, including
        // the one AppTest sets for the process, have no influence on the rows.
        auto env = [&c](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end()) return std::nullopt;
            return it->second;
        };
        App::DataLocation found = App::FindPackagedData(c.flag, env, c.exeDir);
        EXPECT_EQ(found.folder, c.expected);
        if (c.expected.empty()) {
            EXPECT_NE(found.error.find(c.message), std::string::npos) << found.error;
            EXPECT_NE(found.error.find("bip39-english.txt"), std::string::npos) << found.error;
            // Only a search without an explicit choice lists the places it tried; with a flag or
            // variable the error names that choice instead.
            if (!c.flag && c.env.empty()) {
                // With the executable in root/empty the two places are root/share/keepvale,
                // reached through the parent folder and written without "..", and root/empty/data.
                EXPECT_NE(found.error.find("(looked in " + (root / "share/keepvale").string() +
                                           ", " + (empty / "data").string() + ")"),
                          std::string::npos)
                    << "every place looked in is named: " << found.error;
            }
        } else {
            EXPECT_EQ(found.error, "");
        }
    }
    fs::remove_all(root);
}

// The test's folder serves as both player folder and --data folder and has no word list in it. The
// exit code is the one for bad command lines, but the exact comparison shows that no usage text
// follows.
TEST_F(AppTest, MissingGameDataIsReportedAndExitsTwo) {
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--data", dir.string()}), 2);
    EXPECT_EQ(err.str(), "keepvale: --data points at " + dir.string() +
                             ", which holds no game data (bip39-english.txt is missing)\n");
}

// A word list other than the standard one would show phrases that no other wallet program
// restores (or none at all): the game refuses to start on it, naming the file.
TEST_F(AppTest, AWordListOtherThanTheStandardOneIsRefusedAtStart) {
    std::ifstream in(KV_SOURCE_DIR "/data/bip39-english.txt");
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    // The altered lists below are built from this one, so a short or missing source file must stop
    // the test here; otherwise every refusal would be for the wrong reason.
    ASSERT_EQ(words.size(), 2048u);
    auto join = [](const std::vector<std::string>& ws, const char* end = "\n") {
        std::string text;
        for (const std::string& w : ws) text += w + end;
        return text;
    };
    // Returns a copy with one word left out. Indexes run from 0 to 2047, so without(2047) drops
    // the last word and the first 2,047 stay in place.
    auto without = [&](std::size_t at) {
        auto ws = words;
        ws.erase(ws.begin() + static_cast<std::ptrdiff_t>(at));
        return ws;
    };
    std::string binary(13116, '\0');
    // Gives the same bytes on every run, with values from 0 to 250: byte 1 is 131, and byte 2 is
    // 262 % 251 = 11. Zero bytes and stray line feeds are among them.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        const char* why;
        std::string text;
    };
    auto plus = words;
    plus.push_back("zoology");
    auto twice = words;
    // Replaces the second word by the first, so the count stays 2,048 and a check of the count
    // alone would let this list through.
    twice[1] = twice[0];
    auto swapped = words;
    // Count and set of words are both right here; only the order differs. Order matters because a
    // BIP-39 phrase encodes each word's index in the list.
    std::swap(swapped[0], swapped[1]);
    const Case cases[] = {
        {"2,047 words", join(without(2047))},
        {"2,049 words", join(plus)},
        {"a word twice", join(twice)},
        {"the same words in another order", join(swapped)},
        {"binary bytes", binary},
        {"Windows line ends", join(words, "\r\n")},
        {"empty", ""},
        {"far larger than any list", std::string(1 << 20, 'a')},
    };
    const fs::path game = dir / "game";
    // Works on a full copy of the game data, so the source tree is never touched and the word list
    // is the only thing that differs between the runs.
    fs::copy(KV_SOURCE_DIR "/data", game, fs::copy_options::recursive);
    const fs::path list = game / "bip39-english.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Binary mode writes the bytes exactly as the table has them, and truncation removes the
        // rest of a longer list from the case before.
        std::ofstream(list, std::ios::binary | std::ios::trunc) << c.text;
        for (const std::string& how : {std::string("--data"), std::string("environment")}) {
            std::vector<std::string> args = {"--headless", "--data-dir", (dir / "player").string(),
                                             "--frames", "0"};
            // The optional lets the variable be set for one of the two ways only, and still last
            // until the end of this pass. In the --data way the variable keeps naming the intact
            // source data, so the refusal also shows that the flag takes precedence.
            std::optional<ScopedEnv> env;
            if (how == "--data")
                args.insert(args.end(), {"--data", game.string()});
            else
                env.emplace(App::kDataEnvVar, game.c_str());
            EXPECT_EQ(Run(args), 2) << how;
            EXPECT_EQ(err.str().rfind("keepvale: ", 0), 0u) << err.str();
            EXPECT_NE(err.str().find(list.string()), std::string::npos) << err.str();
            EXPECT_EQ(out.str(), "") << "refused before anything starts";
        }
    }
    // The counter-check: with the proper words back in the same folder the game starts, so the
    // refusals above came from the list and not from the copied folder.
    std::ofstream(list, std::ios::binary | std::ios::trunc) << join(words);
    EXPECT_EQ(Run({"--headless", "--data-dir", (dir / "player").string(), "--data", game.string(),
                   "--frames", "0"}),
              0)
        << err.str();
}

// The program itself, started as a shell starts it: its exit code and standard error. The
// rows that open the window need a display (CTest runs them in a private Xvfb); without one
// they are left out.
TEST_F(AppTest, TheProgramEndsEveryCaseWithItsCodeAndSaysWhy) {
    // An empty folder given to Mesa as its driver path, so that no OpenGL driver can be loaded
    // from it.
    const fs::path noDrivers = dir / "no-gl-drivers";
    fs::create_directories(noDrivers);
    const std::string data = (dir / "player").string();
    using Env = std::map<std::string, std::optional<std::string>>;
    struct Case {
        const char* why;
        std::vector<std::string> args;
        // Changes to the child's environment: a value sets the variable, nullopt removes it. They
        // are made after the fork and never reach the test process.
        Env env;
        bool window;
        int code;
        std::string says;   // part of standard error
        std::string never;  // never part of it
    };
    const Case cases[] = {
        {"a seed that is no number",
         {"--headless", "--seed=abc"},
         {},
         false,
         2,
         "keepvale: --seed needs a number from 0 to 4294967295, got 'abc'\nusage: keepvale",
         ""},
        {"a script in the window",
         {"--script", "x.kvs"},
         {},
         false,
         2,
         "keepvale: --script needs --headless\nusage: keepvale",
         ""},
        {"no display",
         {"--frames", "30"},
         {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}},
         false,
         3,
         "no display available",
         ""},
        {"frames in the window", {"--frames", "30"}, {}, true, 0, "", "[error]"},
        {"only the first frame in the window", {"--frames", "0"}, {}, true, 0, "", "[error]"},
        {"no sound device",
         {"--frames", "30"},
         {{"SDL_AUDIODRIVER", "no-such-driver"}},
         true,
         0,
         "(playing without sound)\n",
         "[error]"},
        {"no OpenGL driver",
         {"--frames", "30"},
         {{"LIBGL_DRIVERS_PATH", noDrivers.string()}},
         true,
         4,
         "cannot create",
         "X Error of failed request"},
    };
    // Read once before the loop. Rows marked `window` are skipped without it; the "no display" row
    // is not marked, since it removes the display variables itself.
    const bool display = std::getenv("DISPLAY") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        if (c.window && !display) continue;
        const fs::path errFile = dir / "stderr.txt";
        // The child becomes the real program. It inherits the environment, including the data
        // folder variable from SetUp, so the executable finds the game data in the source tree.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // unless the case names another
            // Runs after the dummy sound driver is set, so a row naming its own SDL_AUDIODRIVER
            // overrides it.
            for (const auto& [name, value] : c.env)
                value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
            const int null = ::open("/dev/null", O_WRONLY);
            const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null, 1);
            ::dup2(errFd, 2);
            std::vector<std::string> args = {KV_KEEPVALE_EXE, "--data-dir", data};
            args.insert(args.end(), c.args.begin(), c.args.end());
            std::vector<char*> argv;
            // execv wants writable, null-terminated strings and a closing null pointer. The
            // pointers lead into `args`, so they are taken only after the last insert; a growing
            // vector would move the strings.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream flushing
            // inherited from the test process, and 127, the shell's code for a command not found,
            // matches no expected code in the table.
            _exit(127);
        }
        // A bound against a run that never ends (30 frames take well under a second).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        bool ended = false;
        // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended, so
        // the loop looks every 20 ms until then or until the deadline. A child that is still
        // running gets killed and is then waited for, which leaves no zombie behind.
        while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        std::ifstream errIn(errFile);
        const std::string said((std::istreambuf_iterator<char>(errIn)), {});
        // Checked before the status, because a child killed at the deadline also has a status, and
        // "still running" is the more useful message.
        ASSERT_TRUE(ended) << "still running after 120 s: " << said;
        // False when a signal ended the program, as in a crash; an exit code exists only after a
        // normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (!c.never.empty()) {
            EXPECT_EQ(said.find(c.never), std::string::npos) << said;
        }
    }
}

// The same ending as the program's "no display" row, but through Run: code 3, kExitNoDisplay,
// comes back as a return value and the test process lives on.
TEST_F(AppTest, WindowedModeWithoutADisplaySaysSoAndFails) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // The window module writes its explanation to the process's standard error.
    EXPECT_EQ(Run({"--data-dir", dir.string()}), 3);
}

// What stands under a name in the data folder.
enum class Kind { File, Fifo, Folder, Link };

// Creates one entry of the given kind; `linkTarget` matters for Link alone. The function returns
// void because ASSERT_EQ needs that, and a failed assertion leaves only this function, not the
// test that called it.
void Make(const fs::path& p, Kind kind, const fs::path& linkTarget = {}) {
    switch (kind) {
        case Kind::File:
            std::ofstream(p) << p.filename().string();
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
            break;
        case Kind::Folder:
            fs::create_directory(p);
            break;
        case Kind::Link:
            fs::create_symlink(linkTarget, p);
            break;
    }
}

// At start the game removes the temporary files its own saves (settings, session token,
// keystores) left when cut short, one console line each, and leaves everything else alone:
// the temporaries of other files, names in other letter case or one character off, and
// anything that is not a plain file.
TEST_F(AppTest, StartUpRemovesOnlyTheGamesOwnLeftoversAndLogsEach) {
    struct Entry {
        const char* name;
        // Serves for two expectations at once: the entry is gone after the run, and the console
        // has a line about it. An entry that stays must not be mentioned.
        bool removed;
        Kind kind = Kind::File;
    };
    // The rows fix the accepted endings after ".tmp-": six letters or digits, or sixteen
    // lower-case hex digits. So "a1B2c3" goes, while "a1B2c" with five, "a1B2c3d" with seven,
    // "a1B2c!" and the upper-case "0123456789ABCDEF" stay. The part before it must be one of the
    // game's own files, in the exact letter case.
    const Entry entries[] = {
        {".settings.json.tmp-Ab12Cd", true},
        {".cloud_session_token.tmp-xY9zQ1", true},
        {".Alice1.json.tmp-a1B2c3", true},
        {".Alice1.json.tmp-0123456789abcdef", true},
        {"cloud_session_token.tmp", true},  // the session token's temporary in earlier builds
        {".Alice1.json.pending.tmp-a1B2c3", true},   // an unfinished creation's mark
        {".Settings.json.tmp-Ab12Cd", true},         // the keystore of a wallet named "Settings"
        {".\U0001D400lice1.json.tmp-a1B2c3", true},  // a letter beyond U+FFFF in the name
        {".notes.tmp-Resume", false},
        {".config.json.tmp-a1B2c3", false},  // the game never writes config.json
        {".cloud.db.tmp-a1B2c3", false},
        {".photo.png.tmp-a1B2c3", false},
        {".keepvale.lock.tmp-a1B2c3", false},
        {".notes.pending.tmp-a1B2c3", false},
        {".settings.json.pending.tmp-a1B2c3", false},  // only a keystore has a mark
        {".cloud_session_token.pending.tmp-a1B2c3", false},
        {".config.json.pending.tmp-a1B2c3", false},
        {".Alice1.json.pending.pending.tmp-a1B2c3", false},
        {".pending.tmp-a1B2c3", false},
        {"..json.pending.tmp-a1B2c3", false},
        {"..json.tmp-a1B2c3", false},
        {".Alice1.json.tmp-a1B2c", false},
        {".Alice1.json.tmp-a1B2c3d", false},
        {".Alice1.json.tmp-a1B2c!", false},
        {".Alice1.json.tmpxa1B2c3", false},
        {".Alice1.json.tmp-0123456789ABCDEF", false},
        {"Alice1.json.tmp-a1B2c3", false},
        {".SETTINGS.JSON.tmp-Ab12Cd", false},
        {".Alice1.JSON.tmp-a1B2c3", false},
        {".Alice1.json.PENDING.tmp-a1B2c3", false},
        {".Cloud_Session_Token.tmp-xY9zQ1", false},
        {".settings.json.TMP-Ab12Cd", false},
        {"CLOUD_SESSION_TOKEN.TMP", false},
        {"cloud_session_token.tmp-2", false},
        {".settings.json.tmp-Fifo01", false, Kind::Fifo},
        {".Bob.json.tmp-Dir001", false, Kind::Folder},
        {".Bob.json.tmp-Link01", false, Kind::Link},  // to a file outside the folder
    };
    // A sibling of the test's folder, so the link leads out of the data folder. TearDown does not
    // cover it, which is why it is cleared before use and removed again at the end.
    const fs::path elsewhere = dir / ".." / (dir.filename().string() + "_elsewhere");
    fs::remove_all(elsewhere);
    fs::create_directory(elsewhere);
    const fs::path target = elsewhere / "kept.txt";
    std::ofstream(target) << "not the game's";
    for (const Entry& e : entries) Make(dir / e.name, e.kind, target);
    // A subfolder is not swept.
    fs::create_directory(dir / "saves");
    Make(dir / "saves" / ".settings.json.tmp-Ab12Cd", Kind::File);
    // Zero frames are enough, because the sweep belongs to starting up.
    const int code = Run({"--headless", "--data-dir", dir.string(), "--frames", "0"});
    ASSERT_EQ(code, 0) << err.str();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // symlink_status looks at the entry itself. Plain exists would follow the link and report
        // on its target instead.
        EXPECT_EQ(!fs::exists(fs::symlink_status(dir / e.name)), e.removed);
        // The full path and the line end are part of the text, so one entry's line cannot be
        // mistaken for that of another whose name merely begins the same way.
        const std::string line =
            "[info] Removed " + (dir / e.name).string() + ", left by a save that was cut short.\n";
        EXPECT_EQ(out.str().find(line) != std::string::npos, e.removed) << out.str();
    }
    EXPECT_TRUE(fs::exists(dir / "saves" / ".settings.json.tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(target));
    fs::remove_all(elsewhere);
}

// The earlier builds' fixed-name temporary goes only when it is a plain file: a FIFO, a folder
// or a link under that name (and what the link points at) stay.
TEST_F(AppTest, TheOldSessionTemporaryGoesOnlyAsAPlainFile) {
    const fs::path old = dir / "cloud_session_token.tmp";
    const fs::path target = dir / "session-notes.txt";
    std::ofstream(target) << "not the game's";
    // The three kinds take turns under one name, so the entry is removed at the end of each pass.
    // For the link that removes the link alone, and the target is still there for the final check.
    for (Kind kind : {Kind::Fifo, Kind::Folder, Kind::Link}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Make(old, kind, target);
        ASSERT_EQ(Run({"--headless", "--data-dir", dir.string(), "--frames", "0"}), 0) << err.str();
        EXPECT_TRUE(fs::exists(fs::symlink_status(old)));
        EXPECT_EQ(out.str().find("Removed"), std::string::npos) << out.str();
        fs::remove(old);
    }
    EXPECT_TRUE(fs::exists(target));
}

// A lock that cannot be taken for another reason than a second game (here a folder stands
// where the lock file goes) is said once; the game runs on without it, and so sweeps nothing.
TEST_F(AppTest, WithoutTheLockTheGameWarnsAndSweepsNothing) {
    fs::create_directory(dir / "keepvale.lock");
    // This name is one that a normal start removes, as the table of leftovers shows, so its
    // survival is due to the lock that could not be taken.
    std::ofstream(dir / ".settings.json.tmp-Ab12Cd") << "maybe being written";
    ASSERT_EQ(Run({"--headless", "--data-dir", dir.string(), "--frames", "0"}), 0) << err.str();
    EXPECT_TRUE(fs::exists(dir / ".settings.json.tmp-Ab12Cd"));
    EXPECT_EQ(out.str().find("Removed"), std::string::npos) << out.str();
    const std::string warning = "[warning] The data folder could not be locked (";
    const std::size_t at = out.str().find(warning);
    ASSERT_NE(at, std::string::npos) << out.str();
    // Searching again from one character further finds a second warning if there is one; npos
    // means there was exactly one.
    EXPECT_EQ(out.str().find(warning, at + 1), std::string::npos) << "said once";
    EXPECT_NE(out.str().find((dir / "keepvale.lock").string(), at), std::string::npos)
        << "names the lock file: " << out.str();
}

// A game started on a data folder another game is using says so and stops, leaving the first
// one's files (a save under way, too) alone; once the first is gone, even by kill -9, the
// folder is free again.
TEST_F(AppTest, ASecondGameOnTheSameFolderSaysSoAndExitsSix) {
    // The dump produces output as soon as the script runs, which serves as the signal below, and
    // `realtime 60` then keeps the first game alive while the second is tried.
    std::ofstream(dir / "first.kvs") << "dump Canvas/Title\nrealtime 60\n";
    const std::string exe = KV_KEEPVALE_EXE, data = dir.string(),
                      script = (dir / "first.kvs").string();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    // The child's standard output goes into the pipe. Arguments to execl end with a null pointer,
    // and the cast gives it pointer type, which a variable argument list does not do by itself.
    if (first == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::execl(exe.c_str(), exe.c_str(), "--headless", "--data-dir", data.c_str(), "--script",
                script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(fds[1]);
    char c = 0;
    // The first output comes once the first game holds the folder.
    const bool started = ::read(fds[0], &c, 1) == 1;
    const std::string live = ".settings.json.tmp-Live01";
    // Written only now, after the first game's own start-up sweep, which would otherwise have
    // removed it.
    std::ofstream(dir / live) << "being written";

    // The result is only stored here. Assertions wait until the first game has been killed and
    // reaped, so a failure cannot leave it running; -1 stands for a second game that was never
    // tried.
    const int code =
        started ? Run({"--headless", "--data-dir", dir.string(), "--frames", "1"}) : -1;
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(fds[0]);
    ASSERT_TRUE(started) << "the first game did not start";
    EXPECT_EQ(code, 6);
    EXPECT_EQ(err.str(), "keepvale: another keepvale is using the data folder " + dir.string() +
                             "; close it first, or pass another --data-dir\n");
    EXPECT_EQ(out.str(), "") << "the second game runs nothing";
    EXPECT_TRUE(fs::exists(dir / live)) << "a save under way is left alone";

    // waitpid has returned by now, so the first process is gone and its hold on the folder with
    // it. No clean-up by the killed game is needed.
    EXPECT_EQ(Run({"--headless", "--data-dir", dir.string(), "--frames", "1"}), 0) << err.str();
    EXPECT_FALSE(fs::exists(dir / live)) << "the killed game's leftover goes at the next start";
}

// An unreadable script counts as a failed script and ends with 1, unlike a bad command line, which
// ends with 2.
TEST_F(AppTest, MissingScriptFileFails) {
    EXPECT_EQ(
        Run({"--headless", "--data-dir", dir.string(), "--script", (dir / "none.kvs").string()}),
        1);
    EXPECT_NE(err.str().find("cannot read script"), std::string::npos);
}

}  // namespace
