/*
 * Checks how the data folder is chosen, created and swept of leftover temporary files, how
 * packaged resources are found by name, and how the clipboard switches between its own text and a
 * plugged backend. Folder choices run against an environment passed in as a function, so the
 * tester's real settings do not affect them. Tests that write files do so in a temporary folder of
 * their own and can run in any order. Where a table of cases is used, a trace names the failing
 * row.
 */
#include "engine/io/app_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "io/temp_dir.h"

using Engine::AppPaths;
using Engine::Clipboard;
using Engine::PackagedResources;
using Engine::ReadError;
using KvTest::Mode;
using KvTest::TempDir;

namespace {

// Builds a lookup that owns its variables, so it stays valid after the caller's map is gone. A
// variable set to "" is returned as an empty string and an absent one as nullopt, a difference the
// case of the empty XDG_DATA_HOME relies on.
AppPaths::EnvLookup Env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(AppPathsTest, PersistentFolderChoice) {
    struct Case {
        const char* why;
        // nullopt stands for an option that was not given, an empty path for one given without a
        // value. Both must lead to the default.
        std::optional<std::filesystem::path> dataDir;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // The order of precedence is the explicit folder, then an absolute XDG_DATA_HOME, then HOME.
    // An explicit folder is used as it stands, while the other two get a subfolder: "/x/share"
    // becomes "/x/share/keepvale". Only path text is compared, so none of these folders has to
    // exist.
    const Case cases[] = {
        {"--data-dir wins", "/tmp/kv", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/home/p"}}, "/tmp/kv"},
        {"XDG_DATA_HOME",
         std::nullopt,
         {{"XDG_DATA_HOME", "/x/share"}, {"HOME", "/home/p"}},
         "/x/share/keepvale"},
        {"relative XDG_DATA_HOME is ignored",
         std::nullopt,
         {{"XDG_DATA_HOME", "rel"}, {"HOME", "/home/p"}},
         "/home/p/.local/share/keepvale"},
        {"empty XDG_DATA_HOME is ignored",
         std::nullopt,
         {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
         "/home/p/.local/share/keepvale"},
        {"empty --data-dir means default",
         std::filesystem::path(),
         {{"HOME", "/home/p"}},
         "/home/p/.local/share/keepvale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const AppPaths paths(c.dataDir, "/pkg", Env(c.env));
        EXPECT_EQ(paths.PersistentDataPath().string(), c.expected);
        // The packaged folder must come through unchanged whatever decides the persistent one.
        EXPECT_EQ(paths.PackagedDataPath().string(), "/pkg");
    }
}

// Uses a variable of its own, so HOME and the like stay untouched for other tests. The second
// lookup follows the removal and must report it as absent, not empty.
TEST(AppPathsTest, ProcessEnvironmentReadsTheRealEnvironment) {
    ::setenv("KV_APP_PATHS_TEST", "/x/share", 1);
    EXPECT_EQ(AppPaths::ProcessEnvironment()("KV_APP_PATHS_TEST"), "/x/share");
    ::unsetenv("KV_APP_PATHS_TEST");
    EXPECT_EQ(AppPaths::ProcessEnvironment()("KV_APP_PATHS_TEST"), std::nullopt);
}

TEST(AppPathsTest, PersistentFolderIsCreatedOwnerOnlyOnDemand) {
    TempDir dir;
    const AppPaths paths(dir / "nested" / "data", "/pkg", Env({}));
    EXPECT_FALSE(std::filesystem::exists(paths.PersistentDataPath())) << "not created before asked";
    ASSERT_TRUE(paths.EnsurePersistentDataPath());
    EXPECT_EQ(Mode(paths.PersistentDataPath()), 0700u);
    // The parent made along the way has to be private too, not just the last folder.
    EXPECT_EQ(Mode(dir / "nested"), 0700u);
}

// The start-up sweep removes what saves cut short by a kill left behind (a whole copy of a
// keystore or of the settings) of the files it is told are saved there, and nothing else.
TEST(AppPathsTest, SweepRemovesLeftoversOfInterruptedSavesOfSavedFilesOnly) {
    TempDir dir;
    const auto data = dir / "data";
    // Needed for the table's last entry: it has a matching name one level down and shows that the
    // sweep does not descend.
    std::filesystem::create_directories(data / "sub");
    // A folder and a symbolic link get names that fit the pattern and belong to saved files, so
    // only their kind can spare them.
    std::filesystem::create_directory(data / ".Dir1.json.tmp-0123456789abcdef");
    ASSERT_TRUE(Engine::SaveFileAtomically(dir / "outside.json", "outside"));
    std::filesystem::create_symlink(dir / "outside.json",
                                    data / ".Link1.json.tmp-0123456789abcdef");
    struct Entry {
        const char* name;
        bool removed;
    };
    // A name is removed when it is a dot, a saved file's name, ".tmp-" and then either 16
    // lower-case hex digits or 6 letters and digits. ".Alice1.json.tmp-a1B2c3" splits into
    // "Alice1.json" and "a1B2c3" and goes. ".notes.tmp-Resume" has the right shape, "Resume" being
    // six letters, but stays because "notes" is not saved here. "..x.tmp-a1B2c3" yields ".x",
    // which is not "x".
    const Entry entries[] = {
        {".Alice1.json.tmp-0123456789abcdef", true},
        {".settings.json.tmp-fedcba9876543210", true},
        {".x.tmp-00000000000000ff", true},
        {".Alice1.json.tmp-a1B2c3", true},
        {".settings.json.tmp-ZZZZZZ", true},
        {".x.tmp-Resume", true},
        // not a saved file's: another name, or one that only ends like a saved one
        {".notes.tmp-Resume", false},
        {".y.tmp-00000000000000ff", false},
        {".Bob1.json.tmp-a1B2c3", false},
        {"..x.tmp-a1B2c3", false},
        {".xx.tmp-a1B2c3", false},
        // not a temporary file's name
        {"Alice1.json", false},
        {"settings.json.damaged", false},
        {".Alice1.json.tmp-0123", false},
        {".x.tmp-a", false},
        {".Alice1.json.tmp-a1B2c", false},
        {".Alice1.json.tmp-a1B2c3d", false},
        {".Alice1.json.tmp-a1B_c3", false},
        {".tmp-a1B2c3", false},
        {"..tmp-a1B2c3", false},
        {".Alice1.json.tmp-0123456789ABCDEF", false},
        {".Alice1.json.tmp-0123456789abcdeg", false},
        {"Alice1.json.tmp-0123456789abcdef", false},
        {".tmp-0123456789abcdef", false},
        {".Alice1.json.tmp-0123456789abcdef.bak", false},
        {"sub/.Alice1.json.tmp-0123456789abcdef", false},
    };
    // Each file holds its own name as contents, so a survivor can later be checked for being
    // unchanged as well as present.
    for (const Entry& e : entries) ASSERT_TRUE(Engine::SaveFileAtomically(data / e.name, e.name));

    // Decides on the name of the saved file, without the leading dot and the temporary suffix.
    // Dir1.json and Link1.json are accepted on purpose, so that this check is not what protects
    // the folder and the link.
    const auto saved = [](std::string_view name) {
        return name == "Alice1.json" || name == "settings.json" || name == "x" ||
               name == "Dir1.json" || name == "Link1.json";
    };
    const std::vector<std::filesystem::path> removed = Engine::RemoveStaleTempFilesIn(data, saved);
    std::size_t expected = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(!std::filesystem::exists(data / e.name), e.removed);
        if (e.removed) {
            ++expected;
            EXPECT_EQ(std::count(removed.begin(), removed.end(), data / e.name), 1);
        } else {
            EXPECT_EQ(KvTest::Slurp(data / e.name), e.name);
        }
    }
    // Together with the count of one for each removed entry, this proves that the returned list
    // has no extra paths and no duplicates.
    EXPECT_EQ(removed.size(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(data / ".Dir1.json.tmp-0123456789abcdef"));
    EXPECT_TRUE(std::filesystem::is_symlink(data / ".Link1.json.tmp-0123456789abcdef"));
    // The link's target must be intact as well: following the link would have reached a file
    // outside the folder.
    EXPECT_EQ(KvTest::Slurp(dir / "outside.json"), "outside");
}

TEST(PackagedResourcesTest, LoadsTheWordListByName) {
    const PackagedResources res(std::filesystem::path(KV_SOURCE_DIR) / "data");
    const Engine::ReadResult words = res.LoadText("bip39-english");
    ASSERT_TRUE(words.Ok()) << words.error;
    // One line break per word, the last one included, for the 2048 words of a BIP-39 list.
    EXPECT_EQ(std::count(words.bytes.begin(), words.bytes.end(), '\n'), 2048);
    // Eight characters cover the first word and its line break, which also rules out a byte order
    // mark or a carriage return.
    EXPECT_EQ(words.bytes.substr(0, 8), "abandon\n");
    EXPECT_TRUE(res.Exists("bip39-english"));
    EXPECT_EQ(res.LoadText("no-such-resource").kind, ReadError::NotFound);
    EXPECT_FALSE(res.Exists("no-such-resource"));
}

TEST(PackagedResourcesTest, NamesThatCouldLeaveTheFolderAreRefused) {
    TempDir dir;
    std::filesystem::create_directory(dir / "data");
    std::filesystem::create_directory(dir / "data" / "sub");
    // The targets really exist, so a name that slipped through would find a file. "../secret"
    // would reach this one once the extension is ignored.
    ASSERT_TRUE(Engine::SaveFileAtomically(dir / "secret.txt", "outside"));
    ASSERT_TRUE(Engine::SaveFileAtomically(dir / "data" / "sub" / "inner.txt", "nested"));
    ASSERT_TRUE(Engine::SaveFileAtomically(dir / "data" / "wallet.json", "{}"));
    const PackagedResources res(dir / "data");

    // The last name needs its explicit length of 8: six letters, a zero byte and an "x". Built
    // from the literal alone it would end at the zero byte and become "wallet", a valid name. The
    // absolute path is listed because joining it to a folder would replace the folder.
    const std::string refused[] = {"../secret", "..",         "a/../../secret",
                                   "sub/inner", "sub\\inner", (dir / "secret").string(),
                                   "",          ".",          std::string("wallet\0x", 8)};
    for (const std::string& name : refused) {
        SCOPED_TRACE("name \"" + name + "\"");
        EXPECT_FALSE(PackagedResources::IsValidName(name));
        // The kind must be InvalidName, not NotFound: the name is turned down as such, whether or
        // not a file matches.
        EXPECT_EQ(res.LoadText(name).kind, ReadError::InvalidName);
        EXPECT_FALSE(res.Exists(name));
    }
    // A keystore-style lookup: "wallet.json" is found by its name without extension.
    EXPECT_EQ(res.LoadText("wallet").bytes, "{}");
    EXPECT_TRUE(res.Exists("wallet"));
    EXPECT_FALSE(res.Exists("sub")) << "a folder is not a resource";
}

TEST(ClipboardTest, InMemoryAndPluggedBackend) {
    Clipboard clip;
    EXPECT_EQ(clip.GetText(), "");
    clip.SetText("abandon ability able");
    EXPECT_EQ(clip.GetText(), "abandon ability able");
    clip.Clear();
    EXPECT_EQ(clip.GetText(), "");

    std::string system;
    clip.SetText("local");
    // Both functions refer to the same local string, which plays the system clipboard: the test
    // can read what was written and change it behind the clipboard's back.
    clip.SetBackend({[&](std::string_view t) { system = t; }, [&] { return system; }});
    EXPECT_EQ(clip.GetText(), "") << "plugging a backend drops the in-memory text";
    clip.SetText("to the system");
    EXPECT_EQ(system, "to the system");
    system = "from another app";
    // Text changed from outside shows up at once, so reads have to ask the backend rather than
    // return the text last set.
    EXPECT_EQ(clip.GetText(), "from another app");

    // A backend needs both functions. One without a getter is refused before anything is replaced.
    EXPECT_THROW(clip.SetBackend({[](std::string_view) {}, nullptr}), std::invalid_argument);
    EXPECT_TRUE(clip.HasBackend()) << "a refused backend leaves the working one";
    clip.ResetBackend();
    EXPECT_FALSE(clip.HasBackend());
    clip.SetText("mine");
    // After the reset new text stays in memory, and the former backend no longer receives it.
    EXPECT_EQ(system, "from another app");
    EXPECT_EQ(clip.GetText(), "mine");
}

}  // namespace
