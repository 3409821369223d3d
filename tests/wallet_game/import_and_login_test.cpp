// The import-wallet screen, the stored-wallet dropdown and the wallet login of "Corvanel".
#include <fstream>
#include <iterator>
#include <map>

#include "game/platform/http.h"
#include "game/wallet/caching_manager.h"
#include "game/wallet/import_wallet.h"
#include "game/wallet/login_screen.h"
#include "game/wallet/network_wallet_manager.h"
#include "game/wallet/screen_support.h"
#include "scenes/registry.h"
#include "services/chain/bip39.h"
#include "services/wallet/wallet.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;
using Services::Keystore::WalletLibrary;

// The last word carries the checksum: swapping "yellow" for "thank", as a later test does, leaves
// twelve listed words that the library refuses.
constexpr const char* kPhrase =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
// Nine characters with upper case, lower case and digits, so it passes the 8 to 20 rule. SignUp
// uses it for the cloud account too, because the login screen has one password field that must
// open both the local wallet and the cloud account.
constexpr const char* kPassword = "Secret12x";

// The word list is read from disk on the first call and kept in a function-local static, so the
// returned reference stays valid while the tests run.
const Services::Chain::WordList& Words() {
    static const auto words = Services::Chain::WordList::FromFile(DataDir() / "bip39-english.txt");
    return words;
}

// The address the phrase gives, derived apart from the game's storage.
std::string AddressOf(const std::string& phrase) {
    // The write hook stores into this local map instead of the test's folder, so working out an
    // expected address leaves no wallet file behind for the dropdown or the file checks to find.
    // The hook captures the map by reference, so the map has to live as long as the wallet is in
    // use.
    std::map<std::string, std::string> files;
    Services::Keystore::StorageHooks memory;
    memory.WritePersistentFile = [&](const std::string& n, const std::string& t) { files[n] = t; };
    // The key type has to be the one the import uses, or the addresses would differ. The wallet
    // name and the password do not matter: the tests compare this result with wallets named
    // "Imported1", one of them protected by "Abcdefg1".
    auto w = WalletLibrary::CreateFromMnemonic(kPassword, phrase, Services::Chain::KeyType::Sr25519,
                                               Words(), "Memory1", memory);
    return w ? w->GetAccount().GetAddress() : std::string();
}

// Ends in a slash so that a panel name can be appended directly; kHub further down follows the
// same form.
constexpr const char* kImport = "Canvas/ImportScreen/";

// GoogleTest builds a new fixture object for each TEST_F, and with it a new WalletWorld, so stored
// wallets and sign-ins do not carry over. The hub is not opened in a SetUp, because some tests
// must first store wallets or register a changed scene.
class CorvanelTest : public ::testing::Test {
protected:
    // The wallet folder is listed while the hub starts, so files meant for the dropdown must exist
    // before this call. The two frames let the scene's components start before a test looks at
    // them.
    void Open() {
        world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
        world.engine.LoadScene("Corvanel");
        world.Frames(2);
    }
    // The hub, then its import screen.
    void OpenImport() {
        Open();
        world.Click("Canvas/Hub/MainButtons/ImportWalletButton");
    }
    // The import screen's first panel typed in as "Imported1" (no e-mail typed when empty).
    void FillImportPanel(const std::string& phrase,
                         const std::string& email = "player@example.org") {
        // Only types; it does not press the set-up button. Typing already triggers the judging of
        // name and phrase, so the button's state is settled when this returns.
        const std::string p = std::string(kImport) + "ImportWalletPanel/";
        world.Type(p + "WalletNameField", "Imported1");
        world.Type(p + "MnemonicField", phrase);
        if (!email.empty()) world.Type(p + "EmailField", email);
    }
    // A stored wallet made before the hub opens (the storage hooks of a first CachingManager).
    std::string StoreWallet(const std::string& name, const std::string& phrase = kPhrase) {
        // Called for its effect: the creation below passes no storage hooks of its own, unlike
        // AddressOf, and relies on those the manager brings. An empty return means that no wallet
        // was stored.
        if (!Assets::Scripts::CachingManager::GetInstance()) return {};
        auto w = WalletLibrary::CreateFromMnemonic(
            kPassword, phrase, Services::Chain::KeyType::Sr25519, Words(), name);
        return w ? w->GetAccount().GetAddress() : std::string();
    }
    // The three cloud steps are nested because each needs the one before it to have finished. The
    // callbacks write to a local flag by reference, so the function waits for it here instead of
    // returning early. A failed ASSERT leaves only this helper, not the calling test.
    void SignUp(const std::string& name) {
        auto& cloud = *world.cloud;
        bool done = false;
        cloud.Initialize([&](auto) {
            cloud.SignUpWithUsernamePassword(name, kPassword, [&](auto r) {
                EXPECT_TRUE(r.Ok());
                // Ends the session that the sign-up opened, so a later IsSignedIn check speaks of
                // the login under test and not of this preparation.
                cloud.SignOut(true);
                done = true;
            });
        });
        ASSERT_TRUE(world.RunUntil([&] { return done; }));
    }

    WalletWorld world;
};

// ---- import ---------------------------------------------------------------------------------

TEST_F(CorvanelTest, ImportsATypedPhraseAndLoadsTheMenu) {
    // Line breaks and blanks around the phrase are dropped before it is split: the address further
    // down must equal the one of the bare phrase. Doubled blanks inside a phrase are another
    // matter and are refused in the next test.
    OpenImport();
    const std::string p = kImport;
    FillImportPanel(std::string("\n ") + kPhrase + " \n");
    // The answer's notice shows itself, even where the scene left it hidden.
    world.Get<Engine::Text>(p + "ImportWalletPanel/EmailNotice").gameObject().SetActive(false);
    // The click sends the e-mail validation to the backend and the panel changes only when the
    // answer is in, hence the wait instead of an immediate check.
    world.Click(p + "ImportWalletPanel/SetupButton");
    ASSERT_TRUE(world.RunUntil([&] { return world.Shown(p + "ImportPasswordPanel"); }))
        << world.ConsoleText();
    EXPECT_TRUE(world.Object(p + "ImportWalletPanel/EmailNotice").activeSelf());
    EXPECT_FALSE(world.Shown(p + "ImportWalletPanel"));
    EXPECT_FALSE(world.Logged("Wallet name and mnemonic seed are required before proceeding."));
    EXPECT_EQ(world.Get<Engine::Text>(p + "ImportWalletPanel/EmailNotice").color,
              Game::Wallet::kNoticeGreen);

    world.Type(p + "ImportPasswordPanel/PasswordField", kPassword);
    world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", kPassword);
    world.Click(p + "ImportPasswordPanel/ContinueButton");
    // The panel changes within the click itself, while the mail request travels separately and is
    // waited for below.
    ASSERT_TRUE(world.Shown(p + "ImportVerificationPanel"));
    EXPECT_FALSE(world.Shown(p + "ImportPasswordPanel"));
    const std::string address = AddressOf(kPhrase);
    EXPECT_TRUE(world.Logged("Temporary wallet account generated: " + address));
    ASSERT_TRUE(
        world.RunUntil([&] { return !world.backend->CodeFor("player@example.org").empty(); }));
    // Exactly one request may have gone out. The body is searched for the raw JSON member, so the
    // check depends on there being no blank after the colon.
    const auto mails = world.backend->Requests("/auth/verification-code");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].body.find("\"game_name\":\"Starvane Conquest\""), std::string::npos);

    // Opens the file anew on each call, so the same lambda gives the state before and after the
    // import. A missing file reads as an empty string.
    const auto fileText = [&] {
        std::ifstream in(world.dir.Path() / "Imported1.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The continue step has already written the wallet. This copy must be taken before the import
    // button is pressed, because the import replaces the file under the same name.
    const std::string temporaryFile = fileText();
    ASSERT_FALSE(temporaryFile.empty());

    world.Click(p + "ImportVerificationPanel/ImportButton");
    EXPECT_TRUE(world.Logged("Wallet imported with name: Imported1"));
    EXPECT_TRUE(world.Logged("Wallet Address: " + address));
    // The menu follows one second of game time later.
    world.Frames(54);
    // 54 frames make 0.9 s, so a frame is a sixtieth of a second; 12 more give 66 frames, or 1.1
    // s. The two checks thus enclose the one-second delay from both sides.
    EXPECT_FALSE(world.engine.IsSceneLoaded("Main Menu")) << "0.9 s";
    world.Frames(12);
    ASSERT_TRUE(world.engine.IsSceneLoaded("Main Menu")) << "1.1 s";
    // The import writes the same wallet again: same key, fresh IV and ciphertext.
    const std::string importedFile = fileText();
    EXPECT_NE(importedFile, temporaryFile);
    // A minimal reader for string members, enough for values without escaped quotes. The 4 counts
    // the two quotes around the key, the colon and the quote that opens the value: in
    // "Salt":"ab12" the match starts at 0, the value at 4 + 4 = 8, and the closing quote at 12
    // leaves four characters. A missing member gives an empty string.
    const auto member = [](const std::string& json, const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\":\"");
        if (at == std::string::npos) return std::string();
        const std::size_t begin = at + key.size() + 4;
        return json.substr(begin, json.find('"', begin) - begin);
    };
    EXPECT_EQ(member(importedFile, "PublicKey"), member(temporaryFile, "PublicKey"));
    // Without this line the comparison above would also pass if the member were missing from both
    // files, since two empty strings are equal.
    EXPECT_FALSE(member(importedFile, "PublicKey").empty());
    EXPECT_NE(member(importedFile, "Salt"), member(temporaryFile, "Salt"));
    EXPECT_EQ(world.Identity().GetWalletId().value_or(""), address);
    // Picking a wallet in the dropdown does set the name, as the login test checks; after an
    // import only the wallet id is known.
    EXPECT_FALSE(world.Identity().GetWalletName().has_value()) << "an import sets no wallet name";
    // Reads the wallet back from storage, which shows that the written file can be found by its
    // name and opened with the typed password.
    auto stored = WalletLibrary::LoadByName("Imported1");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Unlock(kPassword));
    // The import component keeps itself; its panels ended with the hub.
    EXPECT_NE(world.engine.FindObjectOfType<ImportWallet>(), nullptr);
    EXPECT_EQ(world.engine.FindPath("Canvas/ImportScreen"), nullptr);
    // The console is not cleared in this test, so these two checks cover the log of the whole run,
    // from typing the phrase to the loaded menu.
    EXPECT_FALSE(world.AnyLineContains(kPassword));
    EXPECT_FALSE(world.AnyLineContains("legal winner thank"));
}

TEST_F(CorvanelTest, ImportPhraseAndPasswordRules) {
    OpenImport();
    const std::string p = kImport;
    // Kept so that the test can call the handlers directly where the button is disabled or its
    // panel is hidden.
    auto& iw = *world.engine.FindObjectOfType<ImportWallet>();
    // The flag is read from the button itself because its panel is not on show yet; the password
    // fields switch it while it is still hidden.
    EXPECT_FALSE(world.Get<Engine::Button>(p + "ImportVerificationPanel/ImportButton").interactable)
        << "no password yet";
    EXPECT_FALSE(world.Usable(p + "ImportWalletPanel/SetupButton")) << "nothing typed yet";
    world.Type(p + "ImportWalletPanel/WalletNameField", "Imported1");
    world.Type(p + "ImportWalletPanel/EmailField", "player@example.org");
    // Pieces split at single spaces, each of them a word: a phrase judged here says so in one
    // line, and nothing of the name.
    struct Pieces {
        const char* phrase;
        std::size_t count;
    };
    // The counts follow from splitting at each single space. Two spaces in a row add an empty
    // piece, so twelve words give 13; a line break does not split, so "legal\nwinner" is one piece
    // and 11 remain. The last two rows have eleven words plus one empty or tab piece: the count of
    // 12 is right, yet they are refused because that piece is no word.
    const Pieces refusedPhrases[] = {
        {"legal  winner thank year wave sausage worth useful legal winner thank yellow", 13},
        {"legal\nwinner thank year wave sausage worth useful legal winner thank yellow", 11},
        {"legal  winner thank year wave sausage worth useful legal winner thank", 12},
        {"legal \t winner thank year wave sausage worth useful legal winner thank", 12},
    };
    for (const Pieces& r : refusedPhrases) {
        // Cleared for each phrase, since the lines of the previous one would otherwise satisfy or
        // spoil the checks below.
        world.engine.console().ClearLines();
        world.Type(p + "ImportWalletPanel/MnemonicField", r.phrase);
        EXPECT_EQ(iw.MnemonicPieces().size(), r.count) << r.phrase;
        EXPECT_FALSE(world.Usable(p + "ImportWalletPanel/SetupButton")) << r.phrase;
        EXPECT_TRUE(world.engine.console().Contains(Engine::LogLevel::Info, "Invalid Mnemonic"))
            << r.phrase;
        EXPECT_FALSE(world.Logged("Valid Mnemonic")) << r.phrase;
        EXPECT_FALSE(world.AnyLineContains("Wallet Name")) << r.phrase;
    }
    world.engine.console().ClearLines();
    world.Type(p + "ImportWalletPanel/MnemonicField", kPhrase);
    EXPECT_TRUE(world.Usable(p + "ImportWalletPanel/SetupButton"));
    EXPECT_TRUE(world.engine.console().Contains(Engine::LogLevel::Info, "Valid Mnemonic"));
    EXPECT_FALSE(world.Logged("Invalid Mnemonic"));
    EXPECT_FALSE(world.AnyLineContains("Wallet Name"));
    // The name typed last is judged as well.
    world.Type(p + "ImportWalletPanel/WalletNameField", "imported1");
    // The phrase is still the accepted one, so the change of the button comes from the name alone,
    // which now lacks its capital letter.
    EXPECT_FALSE(world.Usable(p + "ImportWalletPanel/SetupButton"));
    world.Type(p + "ImportWalletPanel/WalletNameField", "Imported1");
    EXPECT_TRUE(world.Usable(p + "ImportWalletPanel/SetupButton"));

    // Leaving the first panel, as a control bound to it may ask at any time, needs both an
    // accepted name and twelve pieces: otherwise no validation goes out. The import, asked
    // for early, stops at its own check.
    struct Leave {
        const char* name;
        const char* phrase;
    };
    // Each row breaks one condition and keeps the other: a refused name with a good phrase, then a
    // good name with only eleven words.
    const Leave refusedLeaves[] = {
        {"imported", kPhrase},
        {"Imported1", "legal winner thank year wave sausage worth useful legal winner thank"},
    };
    for (const Leave& l : refusedLeaves) {
        world.engine.console().ClearLines();
        world.Type(p + "ImportWalletPanel/WalletNameField", l.name);
        world.Type(p + "ImportWalletPanel/MnemonicField", l.phrase);
        iw.SetupImportWalletName();
        // Gives a request time to reach the backend, so that the empty list below means that none
        // was sent.
        world.Frames(5);
        EXPECT_TRUE(world.Logged("Wallet name and mnemonic seed are required before proceeding."))
            << l.name << " / " << l.phrase;
        EXPECT_TRUE(world.backend->Requests("/emails/validate-email").empty()) << l.name;
        iw.OnImportWalletButtonClicked();
        EXPECT_TRUE(world.Logged("Invalid wallet details.")) << l.name;
        // That message belongs to a later stage, where the library has been asked and has refused;
        // here the handler must return before it gets that far.
        EXPECT_FALSE(world.Logged("Wallet import failed.")) << l.name;
    }
    // Puts back accepted values, which the password steps and the final import below rely on.
    world.Type(p + "ImportWalletPanel/WalletNameField", "Imported1");
    world.Type(p + "ImportWalletPanel/MnemonicField", kPhrase);

    iw.ShowPasswordSetupScreen();
    // Completing with no accepted password only says so: nothing is derived or written.
    iw.OnPasswordSetupCompleted();
    EXPECT_TRUE(world.engine.console().Contains(Engine::LogLevel::Error,
                                                "Password is required before proceeding."));
    EXPECT_FALSE(world.Logged("Failed to import wallet from mnemonic."));
    EXPECT_FALSE(std::filesystem::exists(world.dir.Path() / "Imported1.json"));
    EXPECT_TRUE(world.Shown(p + "ImportPasswordPanel"));

    // The library's password rule: 8 to 20 with upper, lower and digit.
    for (const char* bad : {"Abcdef1", "ABCDEFG1", "Abcdefghijklmnopqrs12"}) {
        // Seven characters, then eight without a lower-case letter, then 21 characters, one over
        // the limit. Both fields get the same text, so a mismatch cannot be what keeps the button
        // off.
        world.Type(p + "ImportPasswordPanel/PasswordField", bad);
        world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", bad);
        EXPECT_FALSE(
            world.Get<Engine::Button>(p + "ImportVerificationPanel/ImportButton").interactable)
            << bad;
    }
    // Exactly eight characters, the shortest length the rule accepts.
    world.Type(p + "ImportPasswordPanel/PasswordField", "Abcdefg1");
    world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", "Abcdefg1");
    EXPECT_TRUE(world.Get<Engine::Button>(p + "ImportVerificationPanel/ImportButton").interactable);
    // Either field judges the pair again.
    world.Type(p + "ImportPasswordPanel/PasswordField", "Abcdefg2");
    EXPECT_FALSE(
        world.Get<Engine::Button>(p + "ImportVerificationPanel/ImportButton").interactable);
    world.Type(p + "ImportPasswordPanel/PasswordField", "Abcdefg1");
    EXPECT_TRUE(world.Get<Engine::Button>(p + "ImportVerificationPanel/ImportButton").interactable);
    EXPECT_EQ(world.Get<Engine::Text>(p + "ImportPasswordPanel/PasswordNotice").text,
              "The password must contain atleast five chracters, one uppercase character, and one "
              "numeric "
              "characteer. The password and confirm password fields must match.");

    // The import needs no verification step.
    iw.OnImportWalletButtonClicked();
    // The identity is set within the call, while the menu follows after the delay and has to be
    // waited for.
    EXPECT_EQ(world.Identity().GetWalletId().value_or(""), AddressOf(kPhrase));
    EXPECT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("Main Menu"); }));
}

// Unlike the create screen, a red answer leaves the set-up button as it was.
TEST_F(CorvanelTest, ARefusedValidationKeepsTheFirstPanelAndItsButton) {
    OpenImport();
    const std::string p = kImport;
    FillImportPanel(kPhrase);
    // A reference is enough for polling: the text is empty before the click, so the first
    // non-empty value is the answer to it.
    auto& notice = world.Get<Engine::Text>(p + "ImportWalletPanel/EmailNotice");
    EXPECT_EQ(notice.text, "") << "typing leaves the notice alone";
    // Nothing is expected to listen on this local port, so the request fails at the connection
    // instead of bringing back a verdict on the address. The change must come before the click
    // that sends it.
    Game::Platform::SetBackendUrls(
        world.engine, {"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1"});
    world.Click(p + "ImportWalletPanel/SetupButton");
    ASSERT_TRUE(world.RunUntil([&] { return !notice.text.empty(); }));
    // Two more frames, so that a wrong change of panel would have had time to show.
    world.Frames(2);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The rest of the message is the reason and is left open.
    EXPECT_EQ(notice.text.rfind("Email validation failed: ", 0), 0u);
    EXPECT_EQ(notice.color, Game::Wallet::kNoticeRed);
    EXPECT_TRUE(world.Usable(p + "ImportWalletPanel/SetupButton"));
    EXPECT_TRUE(world.Shown(p + "ImportWalletPanel"));
    EXPECT_FALSE(world.Shown(p + "ImportPasswordPanel"));
}

TEST_F(CorvanelTest, AnInvalidPhraseIsRefusedBeforeAnythingIsWritten) {
    OpenImport();
    const std::string p = kImport;
    // Twelve listed words, so neither the count nor the words give a reason to refuse; only the
    // checksum is wrong, and that comes to light when the library derives the wallet.
    FillImportPanel("legal winner thank year wave sausage worth useful legal winner thank thank");
    auto& iw = *world.engine.FindObjectOfType<ImportWallet>();
    iw.ShowPasswordSetupScreen();
    world.Type(p + "ImportPasswordPanel/PasswordField", kPassword);
    world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", kPassword);
    // The library's reason reaches the log, once per attempt, and the attempt ends there.
    const auto reasons = [&] {
        int n = 0;
        for (const Engine::LogLine& l : world.engine.console().Lines())
            n += l.level == Engine::LogLevel::Error && l.text == "invalid mnemonic checksum";
        return n;
    };
    world.Click(p + "ImportPasswordPanel/ContinueButton");
    EXPECT_TRUE(world.Shown(p + "ImportPasswordPanel")) << "the panel stays";
    EXPECT_EQ(reasons(), 1) << world.ConsoleText();
    // This line would show that the flow had gone on without a wallet after the library's refusal.
    EXPECT_FALSE(world.AnyLineContains("Wallet address is invalid or missing!"));
    world.Frames(5);
    EXPECT_TRUE(world.backend->Requests("/auth/verification-code").empty());
    EXPECT_FALSE(std::filesystem::exists(world.dir.Path() / "Imported1.json"));
    // Called directly because the verification panel with the import button was never reached.
    iw.OnImportWalletButtonClicked();
    EXPECT_EQ(reasons(), 2) << world.ConsoleText();
    EXPECT_FALSE(world.Logged("Wallet import failed."));
    // 90 frames are 1.5 s of game time, well past the one second after which a successful import
    // loads the menu.
    world.Frames(90);
    EXPECT_FALSE(world.engine.IsSceneLoaded("Main Menu"));
    EXPECT_FALSE(world.Identity().GetWalletId().has_value());
}

// An e-mail text emptied after the validation: the temporary wallet is made, but no mail goes
// out and the password panel stays.
TEST_F(CorvanelTest, ACompletionWithoutAnEmailMailsNothing) {
    OpenImport();
    const std::string p = kImport;
    FillImportPanel(kPhrase, "");
    // Opens the password panel without the e-mail validation, which is how the flow gets here with
    // an empty address.
    world.engine.FindObjectOfType<ImportWallet>()->ShowPasswordSetupScreen();
    world.Type(p + "ImportPasswordPanel/PasswordField", kPassword);
    world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", kPassword);
    world.Click(p + "ImportPasswordPanel/ContinueButton");
    // The wallet is derived before the address is looked at, so this line appears although the
    // completion then stops at the missing e-mail.
    EXPECT_TRUE(world.Logged("Temporary wallet account generated: " + AddressOf(kPhrase)));
    EXPECT_TRUE(
        world.engine.console().Contains(Engine::LogLevel::Error, "Email Address is empty!"));
    EXPECT_TRUE(world.Shown(p + "ImportPasswordPanel"));
    EXPECT_FALSE(world.Shown(p + "ImportVerificationPanel"));
    world.Frames(5);
    EXPECT_TRUE(world.backend->Requests("/auth/verification-code").empty());
}

// A completion the library refuses ends there, also when an earlier one derived a wallet: no
// code goes out for that earlier wallet.
TEST_F(CorvanelTest, ARefusedCompletionMailsNothingForAnEarlierWallet) {
    OpenImport();
    const std::string p = kImport;
    FillImportPanel(kPhrase);
    auto& iw = *world.engine.FindObjectOfType<ImportWallet>();
    iw.ShowPasswordSetupScreen();
    world.Type(p + "ImportPasswordPanel/PasswordField", kPassword);
    world.Type(p + "ImportPasswordPanel/ConfirmPasswordField", kPassword);
    world.Click(p + "ImportPasswordPanel/ContinueButton");
    const auto mails = [&] { return world.backend->Requests("/auth/verification-code").size(); };
    // The first completion must have sent its mail before the second one starts, or the count
    // could not tell the two apart.
    ASSERT_TRUE(world.RunUntil([&] { return mails() == 1; }));

    // Back on the password panel with another name, under which a file the library cannot
    // read appears after the name step.
    iw.ShowPasswordSetupScreen();
    world.Type(p + "ImportWalletPanel/WalletNameField", "Imported2");
    // The temporary stream is closed at the end of this statement, so the broken file is complete
    // on disk before the click below.
    std::ofstream(world.dir.Path() / "Imported2.json") << "{not a keystore";
    // Both password fields still hold the accepted pair from the first round, so the refusal can
    // only come from the library.
    world.Click(p + "ImportPasswordPanel/ContinueButton");
    EXPECT_TRUE(world.Logged("Failed to import wallet from mnemonic."));
    // The wait is meant to run out: false after the full second means that no second mail was
    // sent.
    EXPECT_FALSE(world.RunUntil([&] { return mails() > 1; }, 1s));
    // The import under that name is refused as well, and changes nothing.
    iw.OnImportWalletButtonClicked();
    EXPECT_TRUE(world.Logged("Wallet import failed."));
    world.Frames(90);
    EXPECT_FALSE(world.AnyLineContains("Wallet imported with name: "));
    // The wallet of the first completion was only a temporary one, so it must not have become the
    // player's identity either.
    EXPECT_FALSE(world.Identity().GetWalletId().has_value());
    EXPECT_FALSE(world.engine.IsSceneLoaded("Main Menu"));
}

// ---- stored wallets and login ---------------------------------------------------------------

constexpr const char* kHub = "Canvas/Hub/";

// With no wallet file there is nothing to choose, and the list hides the whole control instead of
// showing only its placeholder.
TEST_F(CorvanelTest, AnEmptyFolderHidesTheDropdown) {
    Open();
    EXPECT_TRUE(world.Logged("No wallets found!"));
    EXPECT_FALSE(world.Shown(std::string(kHub) + "WalletDropdown"));
}

TEST_F(CorvanelTest, ListsStoredWalletsAndLogsIn) {
    const std::string first = StoreWallet("First1");
    // Another phrase gives another address, so the checks after the selection can tell which of
    // the two wallets was taken.
    const std::string second = StoreWallet("Second2",
                                           "abandon abandon abandon abandon abandon abandon "
                                           "abandon abandon abandon abandon abandon about");
    // A file whose name breaks the wallet-name rule is tried and left out.
    std::filesystem::copy_file(world.dir.Path() / "First1.json", world.dir.Path() / "Bad1.json");
    // The cloud account carries the wallet's name, because the login signs in with it. Only the
    // wallet that logs in below needs one.
    SignUp("Second2");
    // Scene data that hides the dropdown and leaves an option of its own in it: the list shows
    // the dropdown and holds only its own options.
    world.engine.RegisterScene("Corvanel", [](Engine::Engine& e) {
        Scenes::BuildCorvanel(e);
        Engine::SceneObject* d = e.FindPath(std::string(kHub) + "WalletDropdown");
        d->GetComponent<Engine::Dropdown>()->AddOptions({"Option A"});
        d->SetActive(false);
    });
    // Loaded by hand instead of through Open, which would register the plain builder under the
    // same scene name.
    world.engine.LoadScene("Corvanel");
    world.Frames(2);
    const std::string h = kHub;
    auto& dropdown = world.Get<Engine::Dropdown>(h + "WalletDropdown");
    EXPECT_TRUE(world.Shown(h + "WalletDropdown"));
    // The placeholder and the two good wallets. Neither "Bad1" nor the scene's own "Option A" may
    // be among them.
    ASSERT_EQ(dropdown.options.size(), 3u);
    EXPECT_EQ(dropdown.options[0].text, "Select Wallet");
    EXPECT_EQ(world.Get<Engine::Text>(h + "WalletDropdown/Caption").text, "Select Wallet");
    EXPECT_TRUE(world.AnyLineContains("Failed to load wallet Bad1 from " +
                                      (world.dir.Path() / "Bad1.json").string() + ": "));
    EXPECT_FALSE(world.AnyLineContains("Failed to load wallet First1"));
    EXPECT_FALSE(world.AnyLineContains("Failed to load wallet Second2"));
    // The order in which a folder lists its files is not fixed, so the position is looked up;
    // index 0 is the placeholder, which leaves 1 or 2.
    int secondIndex = dropdown.options[1].text == "Second2" ? 1 : 2;

    // Setting the value notifies the screen at once: identity, labels and panels are checked below
    // without running another frame.
    dropdown.SetValue(secondIndex);
    EXPECT_TRUE(world.Logged("Selected Wallet: Second2"));
    EXPECT_EQ(world.Identity().GetWalletId().value_or(""), second);
    EXPECT_EQ(world.Identity().GetWalletName().value_or(""), "Second2");
    EXPECT_TRUE(world.Shown(h + "LoginPanel"));
    EXPECT_FALSE(world.Shown(h + "MainButtons"));
    EXPECT_EQ(world.Get<Engine::Text>(h + "LoginPanel/WalletAddressText").text, second);
    EXPECT_EQ(world.Get<Engine::Text>(h + "LoginPanel/WalletNameText").text, "Second2");

    // Refused passwords: none of them reaches the cloud sign-in.
    struct Refused {
        std::string password;
        const char* error;
    };
    // The first two rows, empty and seven characters long, are turned away before an unlock is
    // tried, hence the other message. The rest are long enough and fail at the unlock. The last
    // two are the right password with a blank after or before it: they fail because the text is
    // not trimmed.
    const Refused refused[] = {
        {"", "Invalid password or wallet not found."},
        {"Short1a", "Invalid password or wallet not found."},
        {"Wrong1234", "Incorrect password. Please try again."},
        {std::string(kPassword) + " ", "Incorrect password. Please try again."},  // used as typed
        {std::string(" ") + kPassword, "Incorrect password. Please try again."},
    };
    for (const Refused& r : refused) {
        world.engine.console().ClearLines();
        world.Type(h + "LoginPanel/PasswordField", r.password);
        world.Click(h + "LoginPanel/LoginButton");
        EXPECT_TRUE(world.Logged(r.error)) << "'" << r.password << "'";
        EXPECT_FALSE(world.Logged("Local wallet unlocked successfully!")) << r.password;
        // A sign-in would need some frames to complete, so the state is read only after these ten.
        world.Frames(10);
        EXPECT_FALSE(world.cloud->IsSignedIn()) << r.password;
    }

    world.Type(h + "LoginPanel/PasswordField", kPassword);
    world.Click(h + "LoginPanel/LoginButton");
    EXPECT_TRUE(world.Logged("Local wallet unlocked successfully!"));
    // This is "MainMenu" in one word, the scene a login loads; an import loads "Main Menu" with a
    // blank. They are two different scene names and must not be mixed up.
    ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }))
        << world.ConsoleText();
    EXPECT_TRUE(world.cloud->IsSignedIn());
    EXPECT_TRUE(world.Logged("Signed in as: " + world.cloud->PlayerId()));
    EXPECT_FALSE(world.AnyLineContains(kPassword));
    EXPECT_FALSE(world.AnyLineContains("Cannot remove")) << "a wallet without a mark";
    (void)first;
}

TEST_F(CorvanelTest, LoginReportsAMissingFileAndAMissingCloudAccount) {
    StoreWallet("First1");
    StoreWallet("Second2",
                "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                "abandon about");
    Open();
    const std::string h = kHub;
    auto& dropdown = world.Get<Engine::Dropdown>(h + "WalletDropdown");
    const int firstIndex = dropdown.options[1].text == "First1" ? 1 : 2;
    dropdown.SetValue(firstIndex);
    world.Type(h + "LoginPanel/PasswordField", kPassword);

    // No cloud account for this wallet (as after an import).
    ASSERT_TRUE(world.WaitForLog("Veyra Services initialized successfully."));
    // The cloud is known to be ready at this point, so the failure is about the missing account
    // and not about a service that is still starting.
    world.Click(h + "LoginPanel/LoginButton");
    ASSERT_TRUE(world.RunUntil([&] { return world.AnyLineContains("VGS Login failed: "); }))
        << world.ConsoleText();
    EXPECT_TRUE(world.Logged("Local wallet unlocked successfully!"));

    // The file is deleted after the selection.
    std::filesystem::remove(world.dir.Path() / "First1.json");
    // The password is still in its field. The login looks for the file at each attempt, so a
    // wallet deleted after its selection is reported as not found.
    world.Click(h + "LoginPanel/LoginButton");
    EXPECT_TRUE(world.Logged("Wallet not found. Please create a wallet."));
    world.Frames(30);
    EXPECT_FALSE(world.engine.IsSceneLoaded("MainMenu"));
}

// A sign-in that fails on this device says so, with the system's reason; only the
// unreachable service reads as a network error.
TEST(CorvanelLogin, NamesLocalFailuresAsLocal) {
    // Each case needs a world of its own, so this is a plain TEST with a loop. The expected line
    // is split in two around the path of the test folder: "said" stops where the path begins, and
    // "reason" takes up again at the file name.
    struct Case {
        const char* id;
        const char* folderEntry;  // made a folder before the cloud starts, else none
        bool unreachable;
        const char* said;
        const char* reason;  // the system's reason, named with the file
    } cases[] = {
        {"DatabaseIsAFolder", "cloud.db", false,
         "Local storage error during VGS login: Cloud services are not initialized (cannot "
         "open ",
         "cloud.db: Is a directory)."},
        {"SessionFileIsAFolder", "cloud_session_token", false,
         "Local storage error during VGS login: Cloud storage failure: session file: rename ",
         "cloud_session_token: Is a directory"},
        {"Unreachable", nullptr, true,
         "Network error during VGS login: Network error: the cloud service cannot be reached.",
         "cannot be reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WalletWorld local(/*withBackend=*/false);
        ASSERT_TRUE(Assets::Scripts::CachingManager::GetInstance());
        ASSERT_TRUE(WalletLibrary::CreateFromMnemonic(
            kPassword, kPhrase, Services::Chain::KeyType::Sr25519, Words(), "First1"));
        // The null check comes first because a string_view must not be built from a null pointer.
        // The view compares the text, where comparing the two pointers would not.
        const bool database = c.folderEntry && std::string_view(c.folderEntry) == "cloud.db";
        // Left out for the database case, whose folder must stand in the way before the cloud
        // starts for the first time.
        if (!database) {
            // The wallet's cloud account, made earlier (no session is left stored).
            bool done = false;
            local.cloud->Initialize([&](auto) {
                local.cloud->SignUpWithUsernamePassword("First1", kPassword, [&](auto r) {
                    EXPECT_TRUE(r.Ok());
                    local.cloud->SignOut(true);
                    local.cloud->Initialize([&](auto) { done = true; });
                });
            });
            ASSERT_TRUE(local.RunUntil([&] { return done; }));
        }
        // Comes after the account has been made and before the scene loads. For the session file
        // this means that the sign-up could still store its token, and only the login meets the
        // folder.
        if (c.folderEntry) std::filesystem::create_directory(local.dir.Path() / c.folderEntry);
        local.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
        local.engine.LoadScene("Corvanel");
        local.Frames(2);
        // One wallet is stored, so it sits right behind the placeholder.
        local.Get<Engine::Dropdown>(std::string(kHub) + "WalletDropdown").SetValue(1);
        local.Type(std::string(kHub) + "LoginPanel/PasswordField", kPassword);
        // Waits for the common beginning of the start-up message only, since the database case
        // cannot report a successful start.
        ASSERT_TRUE(local.RunUntil([&] { return local.AnyLineContains("Veyra Services"); }));
        // Cut off only now, so that the start of the services succeeds and the login itself meets
        // the unreachable service.
        local.cloud->SetReachable(!c.unreachable);
        local.Click(std::string(kHub) + "LoginPanel/LoginButton");
        // Both the local and the network message contain this part, so the wait ends for either
        // kind and the checks below tell them apart. The case of the letters matters: "VGS Login
        // failed: " does not match.
        ASSERT_TRUE(local.RunUntil([&] { return local.AnyLineContains("VGS login: "); }))
            << local.ConsoleText();
        EXPECT_TRUE(local.AnyLineContains(c.said)) << local.ConsoleText();
        EXPECT_TRUE(local.AnyLineContains(c.reason)) << local.ConsoleText();
    }
}

// Indexes that pick no wallet: only a log line, no identity, no login panel.
TEST_F(CorvanelTest, IndexesWithoutAWalletOnlyLog) {
    StoreWallet("First1");
    Open();
    auto& dropdown = world.Get<Engine::Dropdown>(std::string(kHub) + "WalletDropdown");
    // The placeholder and one wallet, so 0 and 1 are the valid positions and the 2 tried below
    // lies just past the end.
    ASSERT_EQ(dropdown.options.size(), 2u);
    struct Case {
        int index;
        Engine::LogLevel level;
        const char* line;
    };
    const Case cases[] = {
        {0, Engine::LogLevel::Info, "Default option selected. Please choose a wallet."},
        {2, Engine::LogLevel::Error, "Invalid wallet index selected!"},
        {-1, Engine::LogLevel::Error, "Invalid wallet index selected!"},
    };
    for (const Case& c : cases) {
        world.engine.console().ClearLines();
        dropdown.onValueChanged.Invoke(c.index);  // as the control reports a change
        EXPECT_TRUE(world.engine.console().Contains(c.level, c.line)) << c.index;
        // Exactly one of the two messages may appear, so the one not expected is checked as
        // absent. Turning one side into a std::string makes the comparison go by text and not by
        // pointer.
        for (const char* other : {"Default option selected. Please choose a wallet.",
                                  "Invalid wallet index selected!"}) {
            if (std::string(other) != c.line) {
                EXPECT_FALSE(world.Logged(other)) << c.index;
            }
        }
        EXPECT_FALSE(world.AnyLineContains("Selected Wallet: ")) << c.index;
        EXPECT_FALSE(world.Identity().GetWalletId().has_value()) << c.index;
        EXPECT_FALSE(world.Shown(std::string(kHub) + "LoginPanel")) << c.index;
        EXPECT_TRUE(world.Shown(std::string(kHub) + "MainButtons")) << c.index;
    }
}

TEST_F(CorvanelTest, NoWalletSelectedRefusesBoth) {
    StoreWallet("First1");
    Open();
    const std::string h = kHub;
    world.Get<Engine::Dropdown>(h + "WalletDropdown").SetValue(0);
    // Choosing the placeholder does not open the login panel, so the test switches it on itself to
    // reach the button.
    world.Object(h + "LoginPanel").SetActive(true);
    world.Frames(2);
    world.Type(h + "LoginPanel/PasswordField", kPassword);
    world.Click(h + "LoginPanel/LoginButton");
    EXPECT_TRUE(world.Logged("Invalid password or wallet not found."));
    ASSERT_TRUE(world.WaitForLog("No wallet selected."));
    // The refused refresh leaves the labels as they were.
    auto& name = world.Get<Engine::Text>(h + "LoginPanel/WalletNameText");
    auto& address = world.Get<Engine::Text>(h + "LoginPanel/WalletAddressText");
    name.text = "Earlier1";
    address.text = "earlier address";
    // The two made-up texts were set just before this call, so labels that were cleared or filled
    // in again would be noticed.
    world.engine.FindObjectOfType<LoginScreen>()->UpdateWalletUI();
    EXPECT_EQ(name.text, "Earlier1");
    EXPECT_EQ(address.text, "earlier address");
}

}  // namespace

namespace {

TEST_F(CorvanelTest, LoadingTheHubAgainKeepsOneOfEachProcessWideComponent) {
    Open();
    // The second load runs without a restart of the engine, so components that outlive their scene
    // meet the new ones it builds.
    world.engine.LoadScene("Corvanel");
    world.Frames(3);
    EXPECT_EQ(world.engine.FindObjectsOfType<Assets::Scripts::CachingManager>().size(), 1u);
    EXPECT_EQ(world.engine.FindObjectsOfType<Assets::Scripts::NetworkWalletManager>().size(), 1u);
    // Each load adds an import screen component that keeps itself.
    EXPECT_EQ(world.engine.FindObjectsOfType<ImportWallet>().size(), 2u);
    // The hub itself has to be there after the second load, complete with its buttons, and not
    // only the components that were kept.
    EXPECT_NE(world.engine.FindPath("Canvas/Hub/MainButtons/CreateWalletButton"), nullptr);
}

}  // namespace
