// A wallet stored on the device survives the create and import screens: a name under which
// another wallet is stored, or one the keystore would refuse, stops at the name step, and a
// refusal at the password step keeps the password panel, mails nothing and writes nothing.
// Checked on the keystore files of a real temporary data folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "game/wallet/caching_manager.h"
#include "game/wallet/create_wallet.h"
#include "game/wallet/import_wallet.h"
#include "game/wallet/refusal_notices.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/word_list.h"
#include "scenes/registry.h"
#include "services/wallet/wallet.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;
using Services::Keystore::WalletLibrary;

constexpr const char* kName = "Hero123";
constexpr const char* kEmail = "player@example.org";
constexpr const char* kPassword = "Secret#12";  // passes every rule of both screens
constexpr const char* kImportPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
// Gives another key than kImportPhrase; it stands for the wallet that already holds the name.
constexpr const char* kOtherPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";

enum class Screen { Create, Import };
// What stands under the name: OtherCase is another wallet under "HERO123", Folder a folder
// "Hero123.json", OtherCaseFolder a folder "HERO123.json" (no wallet, so no account name),
// Unfinished another wallet whose creation never made its cloud account, StaleMark another
// wallet beside a mark of some other address, OversizedWithMark an unreadable file beside a
// mark.
enum class Stored {
    Nothing,
    // Made from the phrase the screen itself is using, so writing it again replaces a wallet with
    // itself.
    SameKey,
    OtherKey,
    // JSON that breaks off in the middle. The key in it cannot be read, so it is expected to be
    // refused like another wallet.
    Damaged,
    Folder,
    OtherCase,
    OtherCaseFolder,
    Unfinished,
    StaleMark,
    OversizedWithMark
};
// Decides which step has to notice the stored entry. What appears after the name step has already
// passed that check, so only the password step can still refuse it.
enum class When { BeforeTheNameStep, AfterTheNameStep };

// The controls of one screen, so that one test drives either.
struct ScreenPaths {
    // Full scene paths. A control the screen lacks is an empty string: phraseField on the create
    // screen, timer on the import screen.
    std::string open, nameField, phraseField, emailField, setupButton, refusal, passwordPanel,
        passwordField, confirmField, passwordNotice, continueButton, verificationPanel, timer;
};

// Both lists fill ScreenPaths by position. The members are all strings, so the compiler would not
// notice two swapped entries; a new member has to be added at the same place in both lists.
ScreenPaths PathsOf(Screen screen) {
    if (screen == Screen::Create) {
        const std::string s = "Canvas/CreateWalletScreen/";
        return {"Canvas/Hub/MainButtons/CreateWalletButton",
                s + "WalletNameScreen/WalletNameField",
                "",
                s + "WalletNameScreen/EmailField",
                s + "WalletNameScreen/SetupButton",
                s + "WalletNameScreen/WalletNameRefusal",
                s + "PasswordScreen",
                s + "PasswordScreen/PasswordField",
                s + "PasswordScreen/ConfirmPasswordField",
                s + "PasswordScreen/PasswordNotice",
                s + "PasswordScreen/ContinueButton",
                s + "VerificationScreen",
                s + "VerificationScreen/TimerText"};
    }
    const std::string s = "Canvas/ImportScreen/";
    return {"Canvas/Hub/MainButtons/ImportWalletButton",
            s + "ImportWalletPanel/WalletNameField",
            s + "ImportWalletPanel/MnemonicField",
            s + "ImportWalletPanel/EmailField",
            s + "ImportWalletPanel/SetupButton",
            s + "ImportWalletPanel/WalletNameRefusal",
            s + "ImportPasswordPanel",
            s + "ImportPasswordPanel/PasswordField",
            s + "ImportPasswordPanel/ConfirmPasswordField",
            s + "ImportPasswordPanel/PasswordNotice",
            s + "ImportPasswordPanel/ContinueButton",
            s + "ImportVerificationPanel",
            ""};
}

// Drives either screen and plants entries in the data folder. OpenScreen has to run first, because
// it fills paths and phrase, and Store and AddressOfPhrase work from phrase.
class HoldTest : public ::testing::Test {
protected:
    void OpenScreen(Screen screen) {
        paths = PathsOf(screen);
        world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
        world.engine.LoadScene("Corvanel");
        world.Frames(2);
        world.Click(paths.open);
        world.Frames(2);
        if (screen == Screen::Create) {
            const std::string s = "Canvas/CreateWalletScreen/MnemonicScreen/";
            world.Get<Engine::Toggle>(s + "BackupToggle").SetIsOn(true);
            world.Click(s + "NextButton");
            // The create screen makes up its own phrase. Reading it back is what lets Store build
            // a wallet with the same key and lets the test compute the address expected in the
            // file.
            phrase = world.Get<CreateWallet>("Canvas/CreateWalletScreen").GeneratedMnemonic();
        } else {
            phrase = kImportPhrase;
            // The phrase is typed before any name, so the name check already has a key to compare
            // with the stored one.
            world.Type(paths.phraseField, phrase);
        }
    }
    std::filesystem::path File(const std::string& name = kName) {
        return world.dir.Path() / (name + ".json");
    }
    std::optional<std::string> Bytes(const std::string& name = kName) {
        // A missing file and a folder both give nullopt. In the folder cases the comparisons
        // before and after therefore say that no regular file has taken the folder's place.
        if (!std::filesystem::is_regular_file(File(name))) return std::nullopt;
        std::ifstream in(File(name), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // What another session left under the name (the library asked to replace: no screen is).
    void Store(Stored stored) {
        // What each value puts on disk is set here. Damaged, oversized and folder entries are made
        // by hand, the rest by the library, so that they are real keystores.
        if (stored == Stored::Nothing) return;
        if (stored == Stored::Damaged) {
            // The temporary stream is closed at the end of the statement, so the bytes are on disk
            // before a screen looks at them.
            std::ofstream(File()) << "{\"KeyType\":1,\"PublicKey\":\"1NQ";
            return;
        }
        if (stored == Stored::OversizedWithMark) {
            // 70 * 1024 gives 71680 blanks. The mark beside them, Hero123.json.pending, carries
            // the address of the screen's own phrase, and the case still expects a refusal.
            std::ofstream(File()) << std::string(70 * 1024, ' ');
            std::ofstream(File().string() + ".pending") << AddressOfPhrase();
            return;
        }
        if (stored == Stored::Folder || stored == Stored::OtherCaseFolder) {
            std::filesystem::create_directory(File(stored == Stored::Folder ? kName : "HERO123"));
            return;
        }
        // Only SameKey uses the screen's phrase; OtherKey, OtherCase, Unfinished and StaleMark get
        // kOtherPhrase. The password differs from kPassword, so a SameKey file is also one that
        // was locked with another password.
        auto wallet = WalletLibrary::CreateFromMnemonic(
            "Earlier1pw", stored == Stored::SameKey ? phrase : std::string(kOtherPhrase),
            Services::Chain::KeyType::Sr25519, Game::Wallet::EnglishWordList(),
            stored == Stored::OtherCase ? "HERO123" : kName,
            Services::Keystore::ReplaceStored::AnyKey);
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(wallet);
        // The two marks differ in whose address they hold. Unfinished names the stored wallet
        // itself, so the mark fits the file beside it. StaleMark names the address of the screen's
        // phrase, which the stored file does not have, and so must not open the way to replacing
        // it.
        if (stored == Stored::Unfinished)
            std::ofstream(File().string() + ".pending") << wallet->GetAccount().GetAddress();
        if (stored == Stored::StaleMark)
            std::ofstream(File().string() + ".pending") << AddressOfPhrase();
    }
    // A folder and a name in other capitals have notices of their own. The remaining refusals,
    // damaged and oversized files included, share the text for another stored wallet.
    static std::string Notice(Stored stored) {
        if (stored == Stored::Folder) return Game::Wallet::NotAWalletFileNotice(kName, "a folder");
        if (stored == Stored::OtherCase)
            return Game::Wallet::SameNameOtherCaseNotice(kName, "HERO123");
        return Game::Wallet::OtherWalletStoredNotice(kName);
    }
    // Despite its name this returns the address of the key, so that it can be compared with
    // AddressOfPhrase. Text that is not a usable keystore gives an empty string.
    std::string PublicKeyIn(const std::string& bytes) {
        auto wallet = WalletLibrary::FromKeystoreText(kName, bytes);
        return wallet ? wallet->GetAccount().GetAddress() : std::string();
    }
    // Works from phrase as it is at the time of the call, so a test that changes phrase changes
    // the result.
    std::string AddressOfPhrase() {
        auto key = WalletLibrary::PublicKeyFromMnemonic(phrase, Services::Chain::KeyType::Sr25519,
                                                        Game::Wallet::EnglishWordList());
        return key ? Services::Chain::Account(Services::Chain::KeyType::Sr25519, *key).GetAddress()
                   : std::string();
    }
    // Mails are sent from another thread: a refusal is checked over real time.
    bool NoMailFor(std::chrono::seconds span) {
        // RunUntil ends early when a mail request arrives, which makes the result false. A passing
        // check uses up the whole span, so keep it short.
        return !world.RunUntil(
            [&] { return !world.backend->Requests("/auth/verification-code").empty(); }, span);
    }

    WalletWorld world;
    ScreenPaths paths;
    std::string phrase;
};

struct StoredCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* id;
    Screen screen;
    Stored stored;
    When when;
    // True when the screen is expected to write its own wallet and move on to verification, false
    // when it is expected to refuse.
    bool written;
};

class StoredWalletTest : public HoldTest, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredWalletTest, AnotherWalletUnderTheNameIsNeverReplaced) {
    const StoredCase& c = GetParam();
    ASSERT_TRUE(Assets::Scripts::CachingManager::GetInstance());
    OpenScreen(c.screen);
    // Has to come after OpenScreen, which sets the phrase, and before the name is typed, since
    // that typing triggers the check.
    if (c.when == When::BeforeTheNameStep) Store(c.stored);
    const std::optional<std::string> before = Bytes();

    // The blank in front is deliberate. The notices and the file are expected under "Hero123", so
    // the screen has to trim the name before it checks and stores it.
    world.Type(paths.nameField, std::string(" ") + kName);
    world.Type(paths.emailField, kEmail);
    auto& refusal = world.Get<Engine::Text>(paths.refusal);
    const bool refusedAtName = !c.written && c.when == When::BeforeTheNameStep;
    if (refusedAtName) {
        EXPECT_EQ(refusal.text, Notice(c.stored));
        EXPECT_EQ(refusal.color, Game::Wallet::kNoticeRed);
        EXPECT_FALSE(world.Usable(paths.setupButton));
        EXPECT_EQ(Bytes(), before);
        // Another name goes on.
        world.Type(paths.nameField, "Hero1234");
        EXPECT_EQ(refusal.text, "");
        EXPECT_TRUE(world.Usable(paths.setupButton));
        return;
    }
    // Holds for rows that will be written and for those where nothing is stored yet, so a needless
    // refusal at the name step fails here.
    EXPECT_EQ(refusal.text, "");
    world.Click(paths.setupButton);
    // Stops the test if the panel does not come up, because the lines below type into it.
    ASSERT_TRUE(world.RunUntil([&] { return world.Shown(paths.passwordPanel); }))
        << world.ConsoleText();
    if (c.when == When::AfterTheNameStep) Store(c.stored);
    // Taken after the late Store, so it is the right reference for both timings: the bytes just
    // before the password step can touch them.
    const std::optional<std::string> stored = Bytes();
    world.Type(paths.passwordField, kPassword);
    world.Type(paths.confirmField, kPassword);
    world.Click(paths.continueButton);

    if (c.written) {
        EXPECT_TRUE(world.Shown(paths.verificationPanel));
        ASSERT_TRUE(Bytes());
        // The address shows whose wallet is now in the file. For CreateUnfinished this is the new
        // phrase's and no longer that of the earlier wallet.
        EXPECT_EQ(PublicKeyIn(*Bytes()), AddressOfPhrase());
        // This matters most for the SameKey rows, where key and name stay the same and only a real
        // new write changes the bytes. With nothing stored before, the reference is nullopt and
        // differs anyway.
        EXPECT_NE(Bytes(), stored) << "written again under a fresh IV";
        if (c.stored == Stored::Unfinished) {
            // Taken over: the earlier wallet is kept aside, byte for byte.
            std::ifstream aside(File().string() + ".unfinished", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), stored.value_or(""));
        }
        EXPECT_TRUE(world.RunUntil(
            [&] { return !world.backend->Requests("/auth/verification-code").empty(); }));
        return;
    }
    // Refused at the password step: the panel, the file and the mailbox stay as they were.
    EXPECT_TRUE(world.Shown(paths.passwordPanel));
    EXPECT_FALSE(world.Shown(paths.verificationPanel));
    const auto& notice = world.Get<Engine::Text>(paths.passwordNotice);
    EXPECT_EQ(notice.text, Notice(c.stored));
    EXPECT_EQ(notice.color, Game::Wallet::kNoticeRed);
    // Compares the bytes and not just the key, so even rewriting the same wallet would count as a
    // change.
    EXPECT_EQ(Bytes(), stored);
    // Only the create screen has a timer path. An empty text there means that no countdown was
    // shown for a mail that was not sent.
    if (!paths.timer.empty()) {
        EXPECT_EQ(world.Get<Engine::Text>(paths.timer).text, "");
    }
    EXPECT_TRUE(NoMailFor(1s));
}

// Columns are id, screen, stored entry, time of storing and whether the wallet gets written. Two
// pairs are easy to misread. An unfinished wallet is taken over by the create screen but refused
// by the import screen. A folder under the name itself blocks it, while a folder named
// HERO123.json does not, since it holds no wallet whose name could clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWalletTest,
    ::testing::Values(
        StoredCase{"CreateNothing", Screen::Create, Stored::Nothing, When::BeforeTheNameStep, true},
        StoredCase{"CreateSameKey", Screen::Create, Stored::SameKey, When::BeforeTheNameStep, true},
        StoredCase{"CreateOtherKey", Screen::Create, Stored::OtherKey, When::BeforeTheNameStep,
                   false},
        StoredCase{"CreateDamaged", Screen::Create, Stored::Damaged, When::BeforeTheNameStep,
                   false},
        StoredCase{"CreateOtherKeyAfterName", Screen::Create, Stored::OtherKey,
                   When::AfterTheNameStep, false},
        StoredCase{"ImportNothing", Screen::Import, Stored::Nothing, When::BeforeTheNameStep, true},
        StoredCase{"ImportSameKey", Screen::Import, Stored::SameKey, When::BeforeTheNameStep, true},
        StoredCase{"ImportOtherKey", Screen::Import, Stored::OtherKey, When::BeforeTheNameStep,
                   false},
        StoredCase{"ImportOtherKeyAfterName", Screen::Import, Stored::OtherKey,
                   When::AfterTheNameStep, false},
        StoredCase{"CreateFolder", Screen::Create, Stored::Folder, When::BeforeTheNameStep, false},
        StoredCase{"CreateFolderAfterName", Screen::Create, Stored::Folder, When::AfterTheNameStep,
                   false},
        StoredCase{"ImportFolder", Screen::Import, Stored::Folder, When::BeforeTheNameStep, false},
        StoredCase{"CreateOtherCase", Screen::Create, Stored::OtherCase, When::BeforeTheNameStep,
                   false},
        StoredCase{"CreateOtherCaseAfterName", Screen::Create, Stored::OtherCase,
                   When::AfterTheNameStep, false},
        StoredCase{"ImportOtherCase", Screen::Import, Stored::OtherCase, When::BeforeTheNameStep,
                   false},
        StoredCase{"CreateOtherCaseFolder", Screen::Create, Stored::OtherCaseFolder,
                   When::BeforeTheNameStep, true},
        StoredCase{"CreateUnfinished", Screen::Create, Stored::Unfinished, When::BeforeTheNameStep,
                   true},
        StoredCase{"CreateUnfinishedAfterName", Screen::Create, Stored::Unfinished,
                   When::AfterTheNameStep, true},
        StoredCase{"CreateStaleMark", Screen::Create, Stored::StaleMark, When::BeforeTheNameStep,
                   false},
        StoredCase{"CreateOversizedWithMark", Screen::Create, Stored::OversizedWithMark,
                   When::BeforeTheNameStep, false},
        StoredCase{"ImportUnfinished", Screen::Import, Stored::Unfinished, When::BeforeTheNameStep,
                   false}),
    [](const auto& info) { return std::string(info.param.id); });

// On the import screen the phrase decides which wallet the name would hold: typing the phrase
// of the stored wallet after the name lifts the refusal, another phrase brings it back.
TEST_F(HoldTest, TheImportNameIsJudgedAgainWhenThePhraseChanges) {
    ASSERT_TRUE(Assets::Scripts::CachingManager::GetInstance());
    OpenScreen(Screen::Import);
    // Changes only the fixture's phrase. The field on the screen still holds kImportPhrase from
    // OpenScreen, so the wallet stored on the next line is a foreign one to the screen.
    phrase = kOtherPhrase;
    Store(Stored::SameKey);  // the wallet of kOtherPhrase under the name
    world.Type(paths.nameField, kName);
    world.Type(paths.emailField, kEmail);
    auto& refusal = world.Get<Engine::Text>(paths.refusal);
    EXPECT_EQ(refusal.text, Game::Wallet::OtherWalletStoredNotice(kName));
    // The name is not typed again: the change of the phrase alone has to bring about the new
    // judgement.
    world.Type(paths.phraseField, kOtherPhrase);
    EXPECT_EQ(refusal.text, "");
    EXPECT_TRUE(world.Usable(paths.setupButton));
    world.Type(paths.phraseField, kImportPhrase);
    EXPECT_EQ(refusal.text, Game::Wallet::OtherWalletStoredNotice(kName));
    EXPECT_FALSE(world.Usable(paths.setupButton));
    // A phrase that gives no key yet holds no wallet: the refusal of the earlier one goes.
    world.Type(paths.phraseField,
               "legal winner thank year wave sausage worth useful legal winner thank");
    EXPECT_EQ(refusal.text, "");
    // Notice and button part ways here. The phrase has only eleven words and gives no key, so
    // setup stays closed although no refusal is shown.
    EXPECT_FALSE(world.Usable(paths.setupButton));
}

// Names the screens accept but the keystore refuses stop at the name step in the keystore's
// own words; the screens' log lines stay those of their own rule.
struct NameCase {
    const char* id;
    Screen screen;
    const char* name;
    // Whether the keystore's rule refuses the name; the screens' own rule accepts each name in the
    // table.
    bool refused;
};

class KeystoreNameTest : public HoldTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(KeystoreNameTest, ANameTheKeystoreRefusesStopsAtTheNameStep) {
    const NameCase& c = GetParam();
    OpenScreen(c.screen);
    world.Type(paths.nameField, c.name);
    world.Type(paths.emailField, kEmail);
    // Expected for the refused names too. The log speaks for the screen's own rule, and the
    // keystore's verdict shows only in the notice and the button.
    EXPECT_TRUE(world.Logged("Valid Wallet Name"));
    EXPECT_FALSE(world.Logged("Invalid Wallet Name"));
    EXPECT_EQ(world.Get<Engine::Text>(paths.refusal).text,
              c.refused ? Game::Wallet::kKeystoreNameRuleNotice : "");
    EXPECT_EQ(world.Usable(paths.setupButton), !c.refused);
    if (c.refused) {
        // Nothing can be set up under it, even through the bound operation.
        world.Get<Engine::Button>(paths.setupButton).onClick.Invoke();
        world.Frames(2);
        // Counts requests after two frames; an empty list means that setup did not get as far as
        // asking the backend about the email.
        EXPECT_TRUE(world.backend->Requests("/emails/validate-email").empty());
    }
}

// The length limit is tested from both sides: ImportOf20 has 4 + 10 + 6 = 20 characters and
// passes, CreateOf21 has one more and is refused. CreateOtherScript shows that an accented letter
// and an underscore are allowed. The control character's literal is split in two because a hex
// escape takes in all hex digits that follow, so \x01 would swallow the 123.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeystoreNameTest,
    ::testing::Values(NameCase{"CreateBlank", Screen::Create, "Hero 123", true},
                      NameCase{"CreateSlash", Screen::Create, "Hero/123", true},
                      NameCase{"CreateControl", Screen::Create,
                               "Hero\x01"
                               "123",
                               true},
                      NameCase{"CreateOf21", Screen::Create, "Hero1234567890abcdefg", true},
                      NameCase{"CreateOtherScript", Screen::Create, "Héro_123", false},
                      NameCase{"ImportBlank", Screen::Import, "Hero 123", true},
                      NameCase{"ImportHyphen", Screen::Import, "Hero-123", true},
                      NameCase{"ImportOf20", Screen::Import, "Hero1234567890abcdef", false}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace

namespace {

using namespace WalletTest;
using Services::Keystore::WalletLibrary;

constexpr const char* kHub = "Canvas/Hub/";

// Cuts the text of one member of a keystore's JSON to `keep` characters (or changes its
// second character when `keep` is npos).
std::string WithMember(std::string json, const std::string& member, std::size_t keep) {
    // Finds the start of the member's text. The searched pattern is the name plus four characters,
    // two quotes around it, a colon and the opening quote, so for Salt the text begins 8
    // characters after the match. The result of the search is not checked: the member has to be
    // present, as a string and without blanks around the colon.
    const std::size_t begin = json.find("\"" + member + "\":\"") + member.size() + 4;
    const std::size_t end = json.find('"', begin);
    // With npos the length stays the same and exactly one character changes: A becomes B, anything
    // else becomes A, so the result always differs. Otherwise the text is cut to its first `keep`
    // characters, and 0 leaves an empty string. `keep` must not exceed the length, or the
    // subtraction wraps round and the rest of the JSON is erased.
    if (keep == std::string::npos)
        json[begin + 1] = json[begin + 1] == 'A' ? 'B' : 'A';
    else
        json.erase(begin + keep, end - begin - keep);
    return json;
}

// The text of one member of a keystore's JSON replaced by `text`.
std::string WithMemberText(std::string json, const std::string& member, const std::string& text) {
    // Same offset as in WithMember, with the same condition that the member is present. The new
    // text goes in unescaped, so it must hold no quotes or backslashes.
    const std::size_t begin = json.find("\"" + member + "\":\"") + member.size() + 4;
    return json.replace(begin, json.find('"', begin) - begin, text);
}

// The PublicKey member of the keystore that the phrase gives (written to memory only).
std::string PublicKeyMemberOf(const char* phrase) {
    std::string json;
    Services::Keystore::StorageHooks memory;
    // The hook catches the text the library wants to store. Without it the call would leave a
    // second wallet in the data folder and upset the count of listed wallets.
    memory.WritePersistentFile = [&](const std::string&, const std::string& t) { json = t; };
    (void)WalletLibrary::CreateFromMnemonic(kPassword, phrase, Services::Chain::KeyType::Sr25519,
                                            Game::Wallet::EnglishWordList(), "Other1", memory);
    // 13 is the length of the pattern itself: nine letters, three quotes and a colon.
    const std::size_t begin = json.find("\"PublicKey\":\"") + 13;
    return json.substr(begin, json.find('"', begin) - begin);
}

struct DamagedCase {
    const char* id;
    // Puts the damaged entry at `file`, given the bytes of an intact keystore.
    std::function<void(const std::filesystem::path& file, const std::string& intact)> make;
    // Separates the two ways damage shows. True: the file still loads, stands in the dropdown and
    // fails at login. False: it is left out while loading, with a warning that gives the reason.
    bool listed;
    const char* said;  // the login's error for a listed file, else part of the load warning
};

class DamagedFileTest : public ::testing::TestWithParam<DamagedCase> {
protected:
    // Runs without the backend, since both loading and the failing login are judged from the local
    // file.
    WalletWorld world{/*withBackend=*/false};
};

TEST_P(DamagedFileTest, ADamagedKeystoreIsToldApartAndNamed) {
    const DamagedCase& c = GetParam();
    // Permission bits do not stop the superuser from reading, so under that account the row could
    // not produce its error.
    if (std::string(c.id) == "NoPermission" && ::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads any file";
    ASSERT_TRUE(Assets::Scripts::CachingManager::GetInstance());
    // Each row starts from a real keystore made with the password and name that the login below
    // uses, so the one thing wrong with it is what `make` does.
    ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(kPassword, kImportPhrase,
                                                  Services::Chain::KeyType::Sr25519,
                                                  Game::Wallet::EnglishWordList(), kName));
    const std::filesystem::path file = world.dir.Path() / (std::string(kName) + ".json");
    std::string intact;
    {
        std::ifstream in(file, std::ios::binary);
        intact.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The path has to be free, because creating a folder or a link fails where a file already
    // stands. The block above has closed its stream by now.
    std::filesystem::remove(file);
    c.make(file, intact);

    // The scene comes up only after the damage is done, so its loading of the wallets is what
    // meets the bad entry.
    world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
    world.engine.LoadScene("Corvanel");
    world.Frames(2);
    const std::string h = kHub;
    if (!c.listed) {
        // The bad entry is the only one in the folder, so leaving it out leaves no wallet at all.
        EXPECT_TRUE(world.Logged("No wallets found!"));
        bool warned = false;
        // Name, full path and reason have to stand in one and the same warning. The fixed part is
        // matched from the start of the line, the reason anywhere in it.
        const std::string prefix =
            "Failed to load wallet " + std::string(kName) + " from " + file.string() + ": ";
        for (const Engine::LogLine& l : world.engine.console().Lines())
            if (l.level == Engine::LogLevel::Warning && l.text.rfind(prefix, 0) == 0 &&
                l.text.find(c.said) != std::string::npos)
                warned = true;
        EXPECT_TRUE(warned) << world.ConsoleText();
        std::error_code ignored;
        // Gives back the rights that the NoPermission row took away. For LinkToNothing there is no
        // target to change; the error code overload keeps that from throwing.
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
        return;
    }
    auto& dropdown = world.Get<Engine::Dropdown>(h + "WalletDropdown");
    // The wallet is the entry at index 1, behind one that is there besides it. The ASSERT guards
    // the selection on the next line.
    ASSERT_EQ(dropdown.options.size(), 2u) << world.ConsoleText();
    dropdown.SetValue(1);
    world.Type(h + "LoginPanel/PasswordField", kPassword);
    world.Click(h + "LoginPanel/LoginButton");
    // The password typed is the right one, so the message tells how the login explains a file that
    // cannot be opened even so.
    EXPECT_TRUE(world.Logged(c.said)) << world.ConsoleText();
    EXPECT_FALSE(world.Logged("Local wallet unlocked successfully!"));
    EXPECT_FALSE(world.cloud->IsSignedIn());
}

// Shared by the four rows in which the seed or the salt has the wrong length. Names the wallet by
// kName's text, so the two have to change together.
const char* const kDamagedLine =
    "The wallet file of Hero123 is damaged and cannot be unlocked. Import the wallet again from "
    "its recovery phrase.";

// Closes the file before it returns, which the NoPermission row needs: its rights are removed
// right after the write.
void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The rows run from damage inside a readable record, over text that is no record, to entries that
// are no ordinary file. The more of the record survives, the later the damage shows: a short seed
// or salt is noticed at login, while a short public key already keeps the file out of the list.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamagedCase{"SeedCut",
                    [](const auto& f, const auto& good) {
                        // Only the text inside the quotes is shortened. The JSON stays well
                        // formed, so the wallet is still listed.
                        Write(f, WithMember(good, "EncryptedSeed", 100));
                    },
                    true, kDamagedLine},
        DamagedCase{"SeedCutByOne",
                    [](const auto& f, const auto& good) {
                        Write(f, WithMember(good, "EncryptedSeed", 107));
                    },
                    true, kDamagedLine},
        DamagedCase{"SaltCut",
                    [](const auto& f, const auto& good) { Write(f, WithMember(good, "Salt", 20)); },
                    true, kDamagedLine},
        DamagedCase{"SaltEmpty",
                    [](const auto& f, const auto& good) { Write(f, WithMember(good, "Salt", 0)); },
                    true, kDamagedLine},
        // Without a MAC a changed ciphertext byte cannot be told from a wrong password.
        DamagedCase{"SeedChanged",
                    [](const auto& f, const auto& good) {
                        // npos selects the single changed character, so the length is still right
                        // and the damage message does not apply.
                        Write(f, WithMember(good, "EncryptedSeed", std::string::npos));
                    },
                    true, "Incorrect password. Please try again."},
        // The seed opens with the password but gives another key than the file names.
        DamagedCase{"PublicKeyOfAnotherWallet",
                    [](const auto& f, const auto& good) {
                        // The inserted key is complete and valid, unlike the one in PublicKeyCut,
                        // so the file loads and the mismatch comes out only when the seed is
                        // opened.
                        Write(f,
                              WithMemberText(good, "PublicKey", PublicKeyMemberOf(kOtherPhrase)));
                    },
                    true, "Incorrect password. Please try again."},
        DamagedCase{"NotJson", [](const auto& f, const auto&) { Write(f, "{\"KeyType\":1"); },
                    false, "not a keystore record"},
        DamagedCase{"Empty", [](const auto& f, const auto&) { Write(f, ""); }, false,
                    "not a keystore record"},
        DamagedCase{
            "PublicKeyCut",
            [](const auto& f, const auto& good) { Write(f, WithMember(good, "PublicKey", 30)); },
            false, "public key"},
        DamagedCase{"Folder",
                    [](const auto& f, const auto&) { std::filesystem::create_directory(f); }, false,
                    "a folder"},
        DamagedCase{"LinkToNothing",
                    [](const auto& f, const auto&) {
                        // Nothing by the name gone.json is created in this test, so the link has
                        // no target.
                        std::filesystem::create_symlink(f.parent_path() / "gone.json", f);
                    },
                    false, "a link to nothing"},
        DamagedCase{"LinkToFolder",
                    [](const auto& f, const auto&) {
                        // The target folder lies in the data folder as well, but its name lacks
                        // the .json ending of a keystore.
                        std::filesystem::create_directory(f.parent_path() / "sub");
                        std::filesystem::create_directory_symlink(f.parent_path() / "sub", f);
                    },
                    false, "a link to a folder"},
        DamagedCase{"NoPermission",
                    [](const auto& f, const auto& good) {
                        // The content is intact, so the missing right to read is the only reason
                        // left for the warning. Writing has to come first, because the file cannot
                        // be opened once its rights are gone.
                        Write(f, good);
                        std::filesystem::permissions(f, std::filesystem::perms::none);
                    },
                    false, "Permission denied"}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace
