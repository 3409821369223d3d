/*
 * Checks that settings live in memory until Save writes them to one file, and that a new store on
 * the same folder reads them back with their types. Each test opens its stores through the
 * fixture, so closing one and opening another stands for a restart of the game. The stores of a
 * test share one console, and its lines pile up until they are cleared; the tests count them to
 * prove that a problem is reported once and sound files cause no report. Damaged files are written
 * past the store, straight to the path it loads from.
 */
#include "engine/io/settings_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/console.h"
#include "io/temp_dir.h"

using Engine::Console;
using Engine::LogLevel;
using Engine::SettingsStore;
using KvTest::Mode;
using KvTest::Slurp;
using KvTest::TempDir;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // A subfolder of the temporary one, so that a test can leave it missing for the store to
    // create, or put a file in its place to make Save fail.
    std::filesystem::path Folder() const { return dir_ / "data"; }
    std::filesystem::path File() const { return Folder() / "settings.json"; }
    SettingsStore Open() { return SettingsStore(console_, Folder()); }

    // Counts errors too: a line of any level but Info adds 1.
    int Warnings() const {
        int n = 0;
        for (const auto& line : console_.Lines()) n += line.level != LogLevel::Info;
        return n;
    }

    TempDir dir_;
    Console console_;
};

TEST_F(SettingsStoreTest, DefaultsTypesAndPresence) {
    SettingsStore s = Open();
    EXPECT_EQ(s.GetInt("PlayerEnergy", 10), 10);
    EXPECT_EQ(s.GetString("LastRechargeTime", "now"), "now");
    EXPECT_FALSE(s.HasKey("IsFirstTime"));

    s.SetInt("PlayerEnergy", 7);
    s.SetFloat("Volume", 0.25f);
    s.SetString("UserFeedback", "great");
    EXPECT_EQ(s.GetInt("PlayerEnergy", 10), 7);
    EXPECT_EQ(s.GetFloat("Volume", 1.0f), 0.25f);
    EXPECT_EQ(s.GetString("UserFeedback"), "great");
    EXPECT_TRUE(s.HasKey("Volume"));

    // A read with another type than the stored one gives the default.
    EXPECT_EQ(s.GetString("PlayerEnergy", "dflt"), "dflt");
    // Numbers are not converted either: the stored int 7 read as a float gives the default -1, not
    // 7.
    EXPECT_EQ(s.GetFloat("PlayerEnergy", -1.0f), -1.0f);
    EXPECT_EQ(s.GetInt("UserFeedback", 3), 3);
    // A set of another type replaces the value.
    s.SetString("PlayerEnergy", "five");
    // The text has taken the place of the int 7; had both been kept side by side, this read would
    // still find 7.
    EXPECT_EQ(s.GetInt("PlayerEnergy", 10), 10);
    EXPECT_EQ(s.GetString("PlayerEnergy"), "five");

    // Clears the dirty flag, so the checks below see the effect of the deletions alone.
    ASSERT_TRUE(s.Save());
    s.DeleteKey("never-there");
    EXPECT_FALSE(s.IsDirty()) << "nothing changed";
    s.DeleteKey("PlayerEnergy");
    EXPECT_FALSE(s.HasKey("PlayerEnergy"));
    EXPECT_TRUE(s.IsDirty()) << "a deletion is a change to save";
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("Volume"));
    EXPECT_FALSE(s.HasKey("UserFeedback"));
}

TEST_F(SettingsStoreTest, NothingIsWrittenBeforeSave) {
    SettingsStore s = Open();
    s.SetInt("a", 1);
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_TRUE(s.IsDirty());
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(s.IsDirty());
    EXPECT_EQ(Mode(Folder()), 0700u);
    EXPECT_EQ(Mode(File()), 0600u);
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(SettingsStoreTest, SaveAndReloadKeepsArbitraryKeysAndValues) {
    // The explicit length carries the zero byte into the string; built from the pointer alone it
    // would end after two bytes. The byte 0xff never occurs in UTF-8, so this cannot be stored as
    // plain JSON text.
    const std::string binary("\xff\xfe\0\x01 not utf-8 \xc0\xaf", 16);
    const std::string oddKeys[] = {
        "", "quote\"back\\slash", "{Name} and }}", "line\nbreak\ttab", "snow \u2603", binary};
    {
        SettingsStore s = Open();
        // The value contains its key, so a value that comes back under the wrong key fails the
        // comparison.
        for (const std::string& k : oddKeys) s.SetString(k, k + "|" + binary);
        s.SetInt("min", std::numeric_limits<std::int32_t>::min());
        s.SetInt("max", std::numeric_limits<std::int32_t>::max());
        // The floats are chosen to be hard to write down: 1e-38 lies below the smallest normal
        // float, 1/3 needs nine significant digits to come back bit for bit, and JSON has no
        // number for NaN or infinity.
        s.SetFloat("tiny", 1e-38f);
        s.SetFloat("third", 1.0f / 3.0f);
        s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        s.SetFloat("-inf", -std::numeric_limits<float>::infinity());
        s.SetString("deleted", "x");
        s.DeleteKey("deleted");
        ASSERT_TRUE(s.Save());
    }
    SettingsStore r = Open();
    EXPECT_EQ(Warnings(), 0);
    for (const std::string& k : oddKeys)
        EXPECT_EQ(r.GetString(k), k + "|" + binary) << "key of " << k.size() << " bytes";
    EXPECT_EQ(r.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(r.GetFloat("tiny"), 1e-38f);
    EXPECT_EQ(r.GetFloat("third"), 1.0f / 3.0f);
    // NaN is not equal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(r.GetFloat("nan")));
    EXPECT_EQ(r.GetFloat("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_FALSE(r.HasKey("deleted"));
    // Types survive too.
    EXPECT_EQ(r.GetString("max", "d"), "d");
}

// The file players already have, as earlier builds wrote it, loads as it is.
TEST_F(SettingsStoreTest, StoredFilesOfTheFirstFormatLoad) {
    std::filesystem::create_directories(Folder());
    // The text is spelled out here rather than saved by a store, so a change to reader and writer
    // together cannot hide that old files no longer load.
    ASSERT_TRUE(Engine::SaveFileAtomically(
        File(), R"({"format":"keepvale-settings","version":1,"values":[)"
                R"({"key":"PlayerEnergy","type":"int","value":7},)"
                R"({"key":"Volume","type":"float","value":"-inf"},)"
                R"({"keyHex":"ff00","type":"string","valueHex":"c0af"}]})"));
    SettingsStore s = Open();
    EXPECT_EQ(Warnings(), 0);
    EXPECT_EQ(s.GetInt("PlayerEnergy"), 7);
    EXPECT_EQ(s.GetFloat("Volume"), -std::numeric_limits<float>::infinity());
    // The hex key ff00 stands for two bytes, the second of them zero, hence the explicit length
    // again.
    EXPECT_EQ(s.GetString(std::string("\xff\0", 2)), "\xc0\xaf");
    EXPECT_FALSE(s.IsDirty());
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedOnceAndTreatedAsEmpty) {
    // A valid file, then damaged versions of it.
    {
        SettingsStore s = Open();
        s.SetInt("PlayerEnergy", 12);
        s.SetString("LastRechargeTime", "1/1/2027 3:00:00 AM");
        ASSERT_TRUE(s.Save());
    }
    const std::string valid = Slurp(File());
    // Stops right before the list, so a case adds its own list and the closing brace. What is
    // wrong then lies in the values, not in the header.
    const std::string header = R"({"format":"keepvale-settings","version":1,"values":)";
    struct Case {
        const char* why;
        std::string bytes;
    };
    // Half of the valid file lacks its closing brackets and cannot be parsed. The int 4294967296
    // is 2 to the power of 32: cut down to 32 bits it would become 0 and pass for a good value.
    const Case cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"empty", ""},
        {"not JSON",
         "\x7f"
         "ELF garbage \xff\xfe"},
        {"JSON array", "[1,2,3]"},
        {"foreign JSON object", R"({"PlayerEnergy":5})"},
        {"int holding text", header + R"([{"key":"a","type":"int","value":"x"}]})"},
        {"int out of range", header + R"([{"key":"a","type":"int","value":4294967296}]})"},
        {"float holding bool", header + R"([{"key":"a","type":"float","value":true}]})"},
        {"unknown type", header + R"([{"key":"a","type":"blob","value":1}]})"},
        {"entry without key", header + R"([{"type":"int","value":1}]})"},
        {"bad hex", header + R"([{"keyHex":"zz","type":"int","value":1}]})"},
        {"duplicate key",
         header + R"([{"key":"a","type":"int","value":1},{"key":"a","type":"int","value":2}]})"},
        {"values not a list", header + R"(7})"},
    };
    // Damaged copies moved aside so far: name and bytes.
    std::vector<std::pair<std::string, std::string>> aside;
    // The cases share one folder, so their damaged copies add up: the first is kept without a
    // number, the second as -2, and the thirteenth and last as -13.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(Engine::SaveFileAtomically(File(), c.bytes));
        console_.ClearLines();
        {
            SettingsStore s = Open();
            EXPECT_FALSE(s.HasKey("PlayerEnergy"));
            EXPECT_EQ(s.GetInt("PlayerEnergy", 10), 10);
            ASSERT_EQ(Warnings(), 1);
            const std::string warning = console_.Lines()[0].text;
            EXPECT_NE(warning.find(File().string()), std::string::npos) << warning;
            // The damaged bytes are kept aside under a name of their own: no damaged copy
            // replaces an earlier one.
            aside.emplace_back(aside.empty()
                                   ? "settings.json.damaged"
                                   : "settings.json.damaged-" + std::to_string(aside.size() + 1),
                               c.bytes);
            EXPECT_NE(warning.find("moved to " + (Folder() / aside.back().first).string()),
                      std::string::npos)
                << warning;
            // Reads back all copies made so far, so a move that overwrote an older one fails in
            // the very case that did it.
            for (const auto& [name, bytes] : aside)
                EXPECT_EQ(Slurp(Folder() / name), bytes) << name;
            s.SetInt("PlayerEnergy", 3);
            ASSERT_TRUE(s.Save());
        }
        // Once saved again, the file is sound and no further report comes.
        SettingsStore again = Open();
        EXPECT_EQ(again.GetInt("PlayerEnergy"), 3);
        // The console was not cleared in between, so the one warning is still that of the first
        // opening.
        EXPECT_EQ(Warnings(), 1);
    }
}

// A damaged file the store cannot even read is kept aside like any other; one it cannot keep
// (every copy name taken) is not lost without a word.
TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideOrSaidToBeLost) {
    std::filesystem::create_directories(Folder());
    const std::string last = "settings.json.damaged-1000";
    struct Case {
        const char* why;
        bool fillCopyNames;
        LogLevel level;
        std::string says;
    };
    const Case cases[] = {
        {"a link to itself cannot be opened", false, LogLevel::Warning,
         "the file was moved to " + (Folder() / "settings.json.damaged").string()},
        {"every copy name taken", true, LogLevel::Error,
         "it could not be kept: every name from settings.json.damaged to " + last +
             " holds an earlier damaged copy (remove the old ones), so the next save replaces "
             "it; starting with empty settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Empties the folder, or the copy kept by the first case would still hold a name in the
        // second.
        for (const auto& entry : std::filesystem::directory_iterator(Folder()))
            std::filesystem::remove(entry.path());
        if (c.fillCopyNames) {
            ASSERT_TRUE(Engine::SaveFileAtomically(File(), "damaged"));
            for (int n = 1; n <= 1000; ++n)
                std::ofstream(Folder() /
                              ("settings.json.damaged" + (n > 1 ? "-" + std::to_string(n) : "")))
                    << "earlier";
        } else {
            // The target is relative to the link's own folder, so the link leads back to itself
            // and opening it fails with too many levels of links.
            std::filesystem::create_symlink("settings.json", File());
        }
        console_.ClearLines();
        SettingsStore s = Open();
        ASSERT_EQ(console_.Lines().size(), 1u);
        EXPECT_EQ(console_.Lines()[0].level, c.level);
        EXPECT_NE(console_.Lines()[0].text.find(c.says), std::string::npos)
            << console_.Lines()[0].text;
        if (c.fillCopyNames) {
            EXPECT_EQ(Slurp(File()), "damaged") << "left in place until the next save";
            EXPECT_EQ(Slurp(Folder() / last), "earlier");
        } else {
            // The link itself was moved, not what it points to. It now names a file that is gone,
            // so exists, which follows links, would answer false here.
            EXPECT_TRUE(std::filesystem::is_symlink(Folder() / "settings.json.damaged"));
            EXPECT_FALSE(std::filesystem::is_symlink(File()));
        }
    }
}

TEST_F(SettingsStoreTest, FailedSaveIsReportedAndKeepsValues) {
    // This path is the store's folder. With a regular file standing there, no settings.json can be
    // created below it.
    ASSERT_TRUE(Engine::SaveFileAtomically(dir_ / "data", "a file where the folder should be"));
    SettingsStore s = Open();
    s.SetInt("PlayerEnergy", 4);
    const Engine::SaveResult r = s.Save();
    ASSERT_FALSE(r);
    // The change still counts as unsaved, so a caller can tell that another Save is needed.
    EXPECT_TRUE(s.IsDirty());
    EXPECT_EQ(s.GetInt("PlayerEnergy"), 4);
    // The count covers Open as well: starting over the blocked folder has to stay silent, and the
    // failed save speaks once.
    ASSERT_EQ(console_.Lines().size(), 1u);
    EXPECT_EQ(console_.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(console_.Lines()[0].text, "Could not save settings: " + r.error);
}

}  // namespace
