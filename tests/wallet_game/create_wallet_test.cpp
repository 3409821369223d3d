// The create-wallet screen of "Corvanel", as a player goes through it, against the loopback
// backend and the embedded cloud services.
#include "game/wallet/create_wallet.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "game/wallet/refusal_notices.h"
#include "game/wallet/screen_support.h"
#include "game/wallet/word_list.h"
#include "scenes/registry.h"
#include "services/wallet/wallet.h"
#include "wallet_world.h"

namespace {

using namespace WalletTest;

// Plays the wallet creation from the first phrase panel to the main menu and checks what it leaves
// in the keystore folder, the cloud account, the identity and the backend's request log. The main
// fixture loads the real scene, and its helpers walk the panels in their order: phrase, name and
// e-mail, password, verification. Derived fixtures break storage, cut the creation short or make
// the sign-up fail. Later tests build bare screens, or wrap the cloud services, for start-up
// behaviour that the full scene would hide.
constexpr const char* kScreen = "Canvas/CreateWalletScreen";
constexpr const char* kPassword = "Secret#12";  // passes the screen's rule and the library's
constexpr const char* kEmail = "player@example.org";

// Loads the scene and opens the create screen through the hub's button, so each test begins on the
// phrase panel with the start-up already done. Panel paths are given relative to the screen and
// completed by P.
class CreateWalletTest : public ::testing::Test {
protected:
    CreateWalletTest() {
        world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
        world.engine.LoadScene("Corvanel");
        world.Frames(2);
        world.Click("Canvas/Hub/MainButtons/CreateWalletButton");
        world.Frames(2);
    }
    std::string P(const std::string& rest) { return std::string(kScreen) + "/" + rest; }
    CreateWallet& Screen() { return world.Get<CreateWallet>(kScreen); }

    // Phrase panel to password panel, with a name and e-mail the backend accepts.
    void ReachPasswordPanel(const std::string& name = "Hero123") {
        // The Next button becomes usable only once the toggle has changed, so this comes before
        // the click.
        world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(true);
        world.Click(P("MnemonicScreen/NextButton"));
        world.Type(P("WalletNameScreen/WalletNameField"), name);
        world.Type(P("WalletNameScreen/EmailField"), kEmail);
        world.Click(P("WalletNameScreen/SetupButton"));
        // The password panel appears only after the backend has answered about the e-mail, hence
        // the wait. A fatal assertion ends just this helper and not the calling test, so after a
        // failure here the caller's later steps fail as well.
        ASSERT_TRUE(world.RunUntil([&] { return world.Shown(P("PasswordScreen")); }, 10s))
            << world.ConsoleText()
            << world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).text
            << world.backend->Requests("/emails/validate-email").size();
    }
    // Types the same text into both fields. The password counts as accepted only when they match,
    // so a test of a mismatch retypes the second field afterwards.
    void EnterPassword(const std::string& password) {
        world.Type(P("PasswordScreen/PasswordField"), password);
        world.Type(P("PasswordScreen/ConfirmPasswordField"), password);
    }

    WalletWorld world;
};

TEST_F(CreateWalletTest, ShowsTheFreshPhraseAsTwelveTilesInOrder) {
    const std::string phrase = Screen().GeneratedMnemonic();
    std::istringstream in(phrase);
    // Splits at blanks, which gives the words in phrase order for the comparison with the tiles.
    std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
    ASSERT_EQ(words.size(), 12u);
    auto& container = world.Object(P("MnemonicScreen/WordsContainer"));
    ASSERT_EQ(container.transform().childCount(), 12);
    for (int i = 0; i < 12; ++i) {
        // Child order is what the player reads, so each tile is compared by its position and not
        // merely looked up.
        Engine::SceneObject& tile = container.transform().GetChild(i).gameObject();
        EXPECT_EQ(tile.name(), "MnemonicWord(Clone)");
        EXPECT_EQ(tile.GetComponentInChildren<Engine::Text>()->text,
                  words[static_cast<std::size_t>(i)]);
    }
    // The phrase is shown on the tiles only: never on the console.
    EXPECT_FALSE(world.AnyLineContains(words[0] + " " + words[1]));

    world.Click(P("MnemonicScreen/CopyButton"));
    EXPECT_EQ(Game::Platform::Clipboard().GetText(), phrase);
    EXPECT_TRUE(world.Logged("Mnemonic copied to clipboard!"));
}

// Follows the two buttons through a series of edits. Next stays usable once the toggle has been
// touched, whichever way it is switched; the set-up button needs an accepted name and a
// well-formed e-mail at the same time, and loses its state as soon as either breaks.
TEST_F(CreateWalletTest, NameAndEmailGateTheSetupButton) {
    EXPECT_FALSE(world.Usable(P("MnemonicScreen/NextButton"))) << "not before the toggle changed";
    EXPECT_FALSE(world.Get<Engine::Button>(P("WalletNameScreen/SetupButton")).interactable)
        << "unusable from the start-up on, before any change judges it";
    world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(true);
    EXPECT_TRUE(world.Usable(P("MnemonicScreen/NextButton")));
    world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(false);
    EXPECT_TRUE(world.Usable(P("MnemonicScreen/NextButton")))
        << "switching the toggle off keeps Next usable";
    world.Click(P("MnemonicScreen/NextButton"));
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")));

    // Blanks around a name are cut off, so "  Ab1cd  " is accepted as "Ab1cd". The e-mail below
    // gets no such treatment.
    world.Type(P("WalletNameScreen/WalletNameField"), "  Ab1cd  ");
    EXPECT_EQ(Screen().TempAccountName(), "Ab1cd");
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/WalletNameNotice")).color,
              Game::Wallet::kNoticeGreen);
    // The name alone is not enough while the e-mail field is still empty.
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")));
    world.Type(P("WalletNameScreen/EmailField"), " a@b.c");
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")))
        << "a leading blank fails the format";
    const auto& emailNotice = world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice"));
    EXPECT_EQ(emailNotice.color, Game::Wallet::kNoticeRed);
    world.Type(P("WalletNameScreen/EmailField"), "a@b.c");
    EXPECT_TRUE(world.Usable(P("WalletNameScreen/SetupButton")));
    EXPECT_EQ(emailNotice.color, Game::Wallet::kNoticeGreen);
    // One character shorter than the name accepted above. The refusal must also empty the stored
    // name, or a later step could go on with "Ab1cd" while the field shows something else.
    world.Type(P("WalletNameScreen/WalletNameField"), "Ab1c");
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")));
    EXPECT_EQ(Screen().TempAccountName(), "");
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/WalletNameNotice")).color,
              Game::Wallet::kNoticeRed);

    // The set-up, however it is reached, asks the backend nothing without an accepted name.
    Screen().SetupWalletName();
    EXPECT_TRUE(world.Logged("Wallet name is required before proceeding."));
    // The wait is meant to run out: a request sent from another thread would need some time to
    // arrive, so looking just once could miss it.
    EXPECT_FALSE(world.RunUntil(
        [&] { return !world.backend->Requests("/emails/validate-email").empty(); }, 1s));
    EXPECT_FALSE(world.Shown(P("PasswordScreen")));
}

TEST_F(CreateWalletTest, PasswordRuleNoticeAndEyeButtons) {
    ReachPasswordPanel();
    auto& field = world.Get<Engine::InputField>(P("PasswordScreen/PasswordField"));
    auto& confirm = world.Get<Engine::InputField>(P("PasswordScreen/ConfirmPasswordField"));
    auto& eye = world.Get<Engine::Image>(P("PasswordScreen/PasswordEyeButton"));
    auto& confirmEye = world.Get<Engine::Image>(P("PasswordScreen/ConfirmEyeButton"));
    EXPECT_EQ(field.contentType, Engine::InputField::ContentType::Password);
    EXPECT_EQ(confirm.contentType, Engine::InputField::ContentType::Password);
    EXPECT_EQ(eye.sprite, "eye_closed");
    EXPECT_EQ(confirmEye.sprite, "eye_closed");
    EXPECT_FALSE(world.Get<Engine::Button>(P("VerificationScreen/CreateButton")).interactable)
        << "no accepted password yet";
    // Seven characters with an upper-case letter, a digit and a symbol: the shortest length that
    // the screen's rule takes.
    EnterPassword("Abcde1!");
    EXPECT_TRUE(Screen().HasAcceptedPassword());
    // Only the case of the first letter differs, so a comparison that ignored case would wrongly
    // accept it.
    world.Type(P("PasswordScreen/ConfirmPasswordField"), "abcde1!");
    EXPECT_FALSE(Screen().HasAcceptedPassword()) << "a confirmation differing in case fails";
    auto& notice = world.Get<Engine::Text>(P("PasswordScreen/PasswordNotice"));
    EXPECT_EQ(notice.color, Game::Wallet::kNoticeRed);
    EXPECT_EQ(
        notice.text,
        "The password must contain at least seven characters, one uppercase letter, one number, "
        "and one symbol. The password and confirm password fields must match.");

    // Each eye button flips only its own field between hidden and readable, and its picture
    // follows. The other field is checked after each first press, so a button wired to both would
    // be caught.
    world.Click(P("PasswordScreen/PasswordEyeButton"));
    EXPECT_EQ(field.contentType, Engine::InputField::ContentType::Standard);
    EXPECT_EQ(eye.sprite, "eye_open");
    EXPECT_EQ(confirm.contentType, Engine::InputField::ContentType::Password);
    world.Click(P("PasswordScreen/PasswordEyeButton"));
    EXPECT_EQ(field.contentType, Engine::InputField::ContentType::Password);
    EXPECT_EQ(eye.sprite, "eye_closed");

    world.Click(P("PasswordScreen/ConfirmEyeButton"));
    EXPECT_EQ(confirm.contentType, Engine::InputField::ContentType::Standard);
    EXPECT_EQ(confirmEye.sprite, "eye_open");
    EXPECT_EQ(field.contentType, Engine::InputField::ContentType::Password);
    world.Click(P("PasswordScreen/ConfirmEyeButton"));
    EXPECT_EQ(confirm.contentType, Engine::InputField::ContentType::Password);
    EXPECT_EQ(confirmEye.sprite, "eye_closed");
}

// Each panel operation hides one panel and shows the next; scene data binds them.
TEST_F(CreateWalletTest, EachPanelOperationSwapsItsTwoPanels) {
    // One row per operation: the member function to call, the panel it must hide and the panel it
    // must show.
    struct Swap {
        void (CreateWallet::*show)();
        const char* hides;
        const char* shows;
    };
    const Swap swaps[] = {
        {&CreateWallet::ShowCopyMnemonicScreen, "WalletNameScreen", "MnemonicScreen"},
        {&CreateWallet::ShowWalletNameSetupScreen, "MnemonicScreen", "WalletNameScreen"},
        {&CreateWallet::ShowPasswordSetupScreen, "WalletNameScreen", "PasswordScreen"},
        {&CreateWallet::ShowVerificationScreen, "PasswordScreen", "VerificationScreen"},
    };
    for (const Swap& s : swaps) {
        // The two panels are first put into the opposite state, so the result comes from the call
        // itself and not from a swap made earlier in the loop.
        world.Object(P(s.hides)).SetActive(true);
        world.Object(P(s.shows)).SetActive(false);
        (Screen().*s.show)();
        EXPECT_FALSE(world.Shown(P(s.hides))) << "towards " << s.shows;
        EXPECT_TRUE(world.Shown(P(s.shows))) << "towards " << s.shows;
    }
}

TEST_F(CreateWalletTest, UnreachableBackendKeepsTheNamePanel) {
    world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(true);
    world.Click(P("MnemonicScreen/NextButton"));
    world.Type(P("WalletNameScreen/WalletNameField"), "Hero123");
    world.Type(P("WalletNameScreen/EmailField"), kEmail);
    // The addresses change only after the name and e-mail were typed and accepted. The set-up
    // button is therefore usable, and the failure arises from the request that the click sends.
    Game::Platform::SetBackendUrls(
        world.engine, {"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1"});
    ASSERT_TRUE(world.Usable(P("WalletNameScreen/SetupButton")));
    // The answer's notice shows itself, even where the scene left it hidden.
    world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).gameObject().SetActive(false);
    world.Click(P("WalletNameScreen/SetupButton"));
    // The notice is empty while the format is good, so any text in it is the answer to the
    // request.
    ASSERT_TRUE(world.RunUntil(
        [&] { return !world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).text.empty(); }));
    world.Frames(2);
    EXPECT_TRUE(world.Shown(P("WalletNameScreen/EmailNotice")));
    // Only the beginning is compared, since the rest is the transport's own wording and may differ
    // between systems.
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice"))
                  .text.rfind("Email validation failed: ", 0),
              0u);
    EXPECT_FALSE(world.Shown(P("PasswordScreen")));
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).color,
              Game::Wallet::kNoticeRed);
    // The failed request leaves the button off although both inputs still pass.
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")));
    // Several frames go by to show that the button is judged on a change and not in every frame.
    world.Frames(5);
    EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")))
        << "name and e-mail are still valid, but nothing changed";
    // Any change of the name, the e-mail or the toggle judges the button again.
    world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(false);
    // The toggle was on, so switching it off counts as a change and has both fields judged again.
    // Both are still good, which makes another try possible.
    EXPECT_TRUE(world.Usable(P("WalletNameScreen/SetupButton")));
    // An e-mail change replaces the backend's message with an empty notice of the format.
    world.Type(P("WalletNameScreen/EmailField"), "player@example.net");
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).text, "");
    EXPECT_EQ(world.Get<Engine::Text>(P("WalletNameScreen/EmailNotice")).color,
              Game::Wallet::kNoticeGreen);
}

// The complete successful path. It follows one address from the temporary wallet through the
// verification, the identity, the stored keystore and the registration, so a step that worked with
// another account would show up.
TEST_F(CreateWalletTest, CreatesTheWalletTheCloudAccountAndReachesTheMenu) {
    ReachPasswordPanel();
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    ASSERT_TRUE(world.Shown(P("VerificationScreen")));
    // The temporary account must exist before its address is read. The address is kept here
    // because the later checks compare against it.
    ASSERT_TRUE(Screen().TempAccount().has_value());
    const std::string address = Screen().TempAccount()->GetAddress();
    EXPECT_TRUE(world.Logged("Temporary wallet account generated: " + address));
    EXPECT_EQ(world.Get<Engine::Text>(P("VerificationScreen/TimerText")).text,
              "Resend code in: 05:00");
    EXPECT_FALSE(world.Usable(P("VerificationScreen/ResendButton")));

    // The code is mailed from a request that runs in the background, so the test waits until the
    // backend has one for this address.
    ASSERT_TRUE(world.RunUntil([&] { return !world.backend->CodeFor(kEmail).empty(); }));
    const std::string code = world.backend->CodeFor(kEmail);
    // Blanks are typed around the code; the authorization header checked below carries it without
    // them.
    world.Type(P("VerificationScreen/CodeField"), " " + code + " ");
    world.Click(P("VerificationScreen/VerifyCodeButton"));
    ASSERT_TRUE(world.WaitForLog("Email Verify successful: " + address));
    const auto checks = world.backend->Requests("/auth/authenticate");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].authorization, "Bearer " + code);

    world.Click(P("VerificationScreen/CreateButton"));
    ASSERT_TRUE(world.RunUntil([&] { return world.AnyLineContains("Signed in as: "); }, 60s))
        << world.ConsoleText();
    // Taken as soon as the sign-in line shows, in engine time, so the distance to the menu is
    // measured by the same clock that the screen waits on.
    const double accountDone = world.engine.time().time;
    ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }, 60s))
        << world.ConsoleText();
    // The tolerance of 0.1 seconds leaves room for the frames between the end of the wait and the
    // moment when the loaded scene is noticed.
    EXPECT_NEAR(world.engine.time().time - accountDone, 1.0, 0.1)
        << "the menu loads a second after the account step";

    // Identity, keystore and cloud account.
    EXPECT_EQ(world.Identity().GetWalletId().value_or(""), address);
    EXPECT_EQ(world.Identity().GetWalletName().value_or(""), "Hero123");
    auto stored = Services::Keystore::WalletLibrary::LoadByName("Hero123");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetAccount().GetAddress(), address);
    EXPECT_TRUE(stored->Unlock(kPassword));
    EXPECT_TRUE(world.cloud->IsSignedIn());
    EXPECT_EQ(world.cloud->PlayerName(), "Hero123");
    EXPECT_TRUE(world.Logged("Wallet created with name: Hero123"));
    EXPECT_TRUE(world.Logged("PlayerName successfully updated to: Hero123"));

    // Backend: two code mails (set-up and creation), one registration with the wallet.
    EXPECT_TRUE(world.RunUntil(
        [&] { return world.backend->Requests("/auth/verification-code").size() == 2; }, 5s));
    EXPECT_TRUE(
        world.RunUntil([&] { return !world.backend->Requests("/emails/register").empty(); }, 5s));
    const auto registrations = world.backend->Requests("/emails/register");
    // Exactly one registration: the code mails go out twice, but the address must not be
    // registered twice.
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].body,
              "{\"email_address\":\"player@example.org\",\"wallet_address\":\"" + address +
                  "\",\"game_name\":\"Keepvale: Tower Defense\"}");
    // Secrets never reach the console.
    EXPECT_FALSE(world.AnyLineContains(kPassword));
}

// Passwords that pass the screen's rule but not the keystore library's: the set-up completion
// keeps the password panel, says why in the keystore's rule, mails nothing, starts no
// countdown and writes no file; a password the keystore takes then goes on. (Names the
// keystore refuses stop earlier, at the name step.)
struct RefusalCase {
    const char* id;
    const char* password;
};

// Runs on the ordinary fixture with one password per case; the parameter adds no set-up of its
// own.
class CreateWalletRefusalTest : public CreateWalletTest,
                                public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CreateWalletRefusalTest, LibraryRefusalKeepsThePasswordPanel) {
    const RefusalCase& c = GetParam();
    ReachPasswordPanel();
    EnterPassword(c.password);
    // Guards the premise of the test. If the screen's rule refused the password itself, the
    // keystore's refusal would not be reached.
    ASSERT_TRUE(Screen().HasAcceptedPassword()) << "the screen's own rule accepts it";
    world.Click(P("PasswordScreen/ContinueButton"));
    EXPECT_TRUE(world.Logged("Temporary wallet creation failed."));
    EXPECT_TRUE(world.Shown(P("PasswordScreen")));
    EXPECT_FALSE(world.Shown(P("VerificationScreen")));
    const auto& notice = world.Get<Engine::Text>(P("PasswordScreen/PasswordNotice"));
    // The notice must state the keystore's rule. Repeating the screen's own rule would tell the
    // player to do what the password already does.
    EXPECT_EQ(notice.text, Game::Wallet::kKeystorePasswordRuleNotice);
    EXPECT_EQ(notice.color, Game::Wallet::kNoticeRed);
    EXPECT_EQ(world.Get<Engine::Text>(P("VerificationScreen/TimerText")).text, "");
    // No half-made account may stay behind, because later steps take its presence as a sign that a
    // wallet exists.
    EXPECT_FALSE(Screen().TempAccount().has_value());
    EXPECT_FALSE(std::filesystem::exists(world.dir.Path() / "Hero123.json"));
    // The mail would go out from another thread: give it real time to show up.
    EXPECT_FALSE(world.RunUntil(
        [&] { return !world.backend->Requests("/auth/verification-code").empty(); }, 1s));

    // Retyping on the same panel is all that is needed: the refusal must not leave the screen in a
    // state that blocks a good password.
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    EXPECT_TRUE(world.Shown(P("VerificationScreen")));
    EXPECT_EQ(world.Get<Engine::Text>(P("VerificationScreen/TimerText")).text,
              "Resend code in: 05:00");
    EXPECT_TRUE(std::filesystem::exists(world.dir.Path() / "Hero123.json"));
}

// Each password breaks one keystore rule while passing the screen's. "SECRET#12" has no lower-case
// letter, "Secre#1" has 7 characters, and the last one has 9 + 9 + 3 = 21. The ids become part of
// the test names, where GoogleTest wants letters and digits.
INSTANTIATE_TEST_SUITE_P(ScreenValidButRefused, CreateWalletRefusalTest,
                         ::testing::Values(RefusalCase{"PasswordWithoutLowerCase", "SECRET#12"},
                                           RefusalCase{"PasswordOf7", "Secre#1"},
                                           RefusalCase{"PasswordOf21", "Secret#12Secret#12Sec"}),
                         [](const auto& info) { return std::string(info.param.id); });

TEST_F(CreateWalletTest, CompletingTheSetupTwiceMailsTwiceAndRestartsTheCountdown) {
    ReachPasswordPanel();
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    auto& timer = world.Get<Engine::Text>(P("VerificationScreen/TimerText"));
    // Lets the countdown move away from its starting text; otherwise the restart below could not
    // be told from a countdown that simply went on.
    world.engine.Advance(3.5f);
    ASSERT_NE(timer.text, "Resend code in: 05:00");
    // Called directly, as a second completion would come from the panel that is hidden by now.
    Screen().OnPasswordSetupCompleted();
    EXPECT_EQ(timer.text, "Resend code in: 05:00");
    EXPECT_FALSE(std::filesystem::exists(world.dir.Path() / "Hero123.json.unfinished"))
        << "the screen's own wallet is stored again, not moved aside";
    // One second plus half a frame of a 60 Hz clock, about 1.008 seconds: enough for one step and
    // too short for two. If the earlier countdown were still running, the label would not read
    // 04:59 here.
    world.engine.Advance(1.0f + 0.5f / 60);
    EXPECT_EQ(timer.text, "Resend code in: 04:59") << "one countdown runs, not two";
    const std::string address = Screen().TempAccount()->GetAddress();
    // Each completion logs this line once for the same address, so a count of 2 shows that both
    // requests have been answered before the mails are counted.
    ASSERT_TRUE(world.RunUntil([&] {
        return world.engine.console().Count("Wallet address added successfully: " + address) == 2;
    })) << world.ConsoleText();
    EXPECT_EQ(world.backend->Requests("/auth/verification-code").size(), 2u);
}

// Follows a whole countdown and the resend that it releases. The label goes from 05:00 to 00:01
// and then empties, and only then may the button be pressed, which starts a new countdown.
TEST_F(CreateWalletTest, CountdownRunsFiveMinutesThenOffersResend) {
    ReachPasswordPanel();
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    auto& timer = world.Get<Engine::Text>(P("VerificationScreen/TimerText"));
    ASSERT_EQ(timer.text, "Resend code in: 05:00");
    world.engine.Advance(1.0f + 0.5f / 60);
    EXPECT_EQ(timer.text, "Resend code in: 04:59");
    // Each second is waited from the frame that ends the previous one, so step frame by frame.
    const double start = world.engine.time().time;
    // The limit of 310 seconds ends the loop if the countdown stalls. From 04:59 to 00:01 there
    // are 298 steps, and each may run up to a frame over its second, so a working countdown at 60
    // frames a second needs about 303 seconds at the most.
    while (timer.text != "Resend code in: 00:01" && world.engine.time().time - start < 310)
        world.Frames(1);
    EXPECT_EQ(timer.text, "Resend code in: 00:01");
    // 299 - 1 = 298 steps of at least one second each; less would mean that steps were skipped or
    // shortened.
    EXPECT_GE(world.engine.time().time - start, 298.0);
    EXPECT_FALSE(world.Usable(P("VerificationScreen/ResendButton")));
    // The last second passes, the label is emptied instead of showing 00:00, and the button
    // becomes usable in the same step.
    world.engine.Advance(1.1f);
    EXPECT_EQ(timer.text, "");
    EXPECT_TRUE(world.Usable(P("VerificationScreen/ResendButton")));

    world.Click(P("VerificationScreen/ResendButton"));
    EXPECT_EQ(timer.text, "Resend code in: 05:00");
    EXPECT_FALSE(world.Usable(P("VerificationScreen/ResendButton")));
    // The first request came from the password step and the second from the resend.
    ASSERT_TRUE(world.RunUntil(
        [&] { return world.backend->Requests("/auth/verification-code").size() == 2; }));
}

// A resend without a temporary wallet asks for no mail, so no countdown claims one was sent.
TEST_F(CreateWalletTest, AResendWithoutAWalletStartsNoCountdown) {
    // Stops on the password panel, where no temporary wallet has been made yet, and calls the
    // handler directly.
    ReachPasswordPanel();
    Screen().OnResendValidationCodeButtonClicked();
    EXPECT_TRUE(world.Logged("Wallet address is invalid or missing!"));
    EXPECT_EQ(world.Get<Engine::Text>(P("VerificationScreen/TimerText")).text, "");
    EXPECT_EQ(Screen().RemainingTime(), 0);
    // The button must end up pressable. With no countdown running, nothing would switch it on
    // again later.
    EXPECT_TRUE(world.Get<Engine::Button>(P("VerificationScreen/ResendButton")).interactable);
}

// A wallet that cannot be stored (a full disk, a folder under its file name) says why on the
// password panel, at the password step and at Create alike; Create then brings the password
// panel back, and nothing goes on to the identity or the menu.
struct StorageFailureCase {
    const char* id;
    bool atCreate;  // else at the password step
    bool diskFull;  // else a folder stands under the keystore's name
};

// Replaces the installed storage hooks for some cases and puts the saved ones back in its
// destructor, which runs before the world is torn down. The saved set is a member of this derived
// class, so it is taken after the base fixture has built the world and holds the hooks in force at
// that moment.
class CreateWalletStorageTest : public CreateWalletTest,
                                public ::testing::WithParamInterface<StorageFailureCase> {
protected:
    ~CreateWalletStorageTest() override { Services::Keystore::InstallStorageHooks(real); }
    // Makes the next keystore write fail in one of two ways. For the folder case the file is
    // removed first, if there is one; std::filesystem::remove just returns false for a missing
    // file, so this also works at the password step, before anything was stored.
    void Break(bool diskFull) {
        if (!diskFull) {
            std::filesystem::remove(world.dir.Path() / "Hero123.json");
            std::filesystem::create_directory(world.dir.Path() / "Hero123.json");
            return;
        }
        Services::Keystore::StorageHooks full = real;
        // Only the write is replaced; existence checks and reads still go to the real folder. The
        // message is fixed, so the notice built from it can be compared word for word.
        full.WritePersistentFile = [](const std::string&, const std::string&) {
            throw std::runtime_error("write .Hero123.json.tmp-a1B2c3: No space left on device");
        };
        Services::Keystore::InstallStorageHooks(full);
    }
    Services::Keystore::StorageHooks real = Services::Keystore::CurrentStorageHooks();
};

TEST_P(CreateWalletStorageTest, AWalletThatCannotBeStoredSaysWhyOnThePanel) {
    const StorageFailureCase& c = GetParam();
    ReachPasswordPanel();
    EnterPassword(kPassword);
    if (c.atCreate) {
        world.Click(P("PasswordScreen/ContinueButton"));
        ASSERT_TRUE(world.Shown(P("VerificationScreen")));
    }
    // For the cases at Create this comes after a first successful store, so the failure hits the
    // second write of a wallet that the screen already counts as done.
    Break(c.diskFull);
    // Drops the lines of the steps before, so the last check judges only what happens after the
    // failure.
    world.engine.console().ClearLines();
    if (c.atCreate)
        world.Click(P("VerificationScreen/CreateButton"));
    else
        world.Click(P("PasswordScreen/ContinueButton"));
    world.Frames(2);

    const auto& notice = world.Get<Engine::Text>(P("PasswordScreen/PasswordNotice"));
    // A failed write is shown with the library's message, which puts the file name in front of the
    // hook's own error. A folder in the file's place gets its own notice, which says what stands
    // there.
    EXPECT_EQ(notice.text, c.diskFull ? Game::Wallet::StorageFailureNotice(
                                            "cannot write keystore file Hero123.json: write "
                                            ".Hero123.json.tmp-a1B2c3: No space left on device")
                                      : Game::Wallet::NotAWalletFileNotice("Hero123", "a folder"));
    EXPECT_EQ(notice.color, Game::Wallet::kNoticeRed);
    EXPECT_TRUE(world.Shown(P("PasswordScreen")));
    EXPECT_FALSE(world.Shown(P("VerificationScreen")));
    // At Create this flag had been earned by the password step, so the failure has to take it
    // back; the player must complete the step again.
    EXPECT_FALSE(Screen().PasswordSetupDone());
    // Twice the one-second pause that a successful creation makes before the menu, so a menu load
    // still pending would have happened by now.
    world.engine.Advance(2);
    EXPECT_FALSE(world.engine.IsSceneLoaded("MainMenu"));
    EXPECT_FALSE(world.Identity().GetWalletId().has_value());
    EXPECT_FALSE(world.AnyLineContains("Attempting to create VGS account"));
}

// Both kinds of failure at both steps, four cases in all.
INSTANTIATE_TEST_SUITE_P(Failures, CreateWalletStorageTest,
                         ::testing::Values(StorageFailureCase{"DiskFullAtPasswordStep", false,
                                                              true},
                                           StorageFailureCase{"FolderAtPasswordStep", false, false},
                                           StorageFailureCase{"DiskFullAtCreate", true, true},
                                           StorageFailureCase{"FolderAtCreate", true, false}),
                         [](const auto& info) { return std::string(info.param.id); });

// A creation cut off at any step leaves no name unusable for good and loses no key: the next
// start (the hub loaded again) lets a new creation take over a name whose keystore never got
// its cloud account, keeping that keystore aside under "<name>.json.unfinished"; a finished
// wallet's name stays refused, and a login of a wallet whose account was made clears the mark
// a cut left behind.
enum class Cut {
    MarkOnly,                 // killed after the mark was saved, before the keystore
    AfterPasswordStep,        // killed after the temporary wallet was stored
    SignUpUnreachable,        // Create, with the service out of reach
    SignUpRefused,            // Create, with the name already an account of someone else
    AfterSignUpBeforeUnmark,  // killed after the account was made, before the mark went
    Completed,
};

struct CutCase {
    const char* id;
    Cut cut;
    bool nameFree;      // a new creation may take the name
    bool signsUpAgain;  // and its own sign-up then makes the account
};

// Adds helpers that look at the files of one name and repeat the way into the screen. A cut is
// imitated by stopping at a step or by writing the mark by hand, and a new start by loading the
// scene again.
class CreateWalletCutTest : public CreateWalletTest, public ::testing::WithParamInterface<CutCase> {
protected:
    // Without a suffix this is the keystore itself, ".pending" is the mark of a creation under
    // way, and ".unfinished" is an earlier keystore kept aside.
    std::filesystem::path File(const std::string& suffix = "") {
        return world.dir.Path() / ("Hero123.json" + suffix);
    }
    // Parses the file's text instead of loading by name, so it can also read the keystore that was
    // moved to the ".unfinished" path, which a load of the name would not open.
    std::string AddressIn(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        auto wallet = Services::Keystore::WalletLibrary::FromKeystoreText("Hero123", text);
        return wallet ? wallet->GetAccount().GetAddress() : std::string();
    }
    // Builds the scene anew in the same process. The files, the cloud services and the backend
    // carry over, which is what a new start would find.
    void NextStart() {
        world.engine.LoadScene("Corvanel");
        world.Frames(2);
    }
    void OpenCreate() {
        world.Click("Canvas/Hub/MainButtons/CreateWalletButton");
        world.Frames(2);
    }
    void CreateAndReachMenu() {
        world.Click(P("VerificationScreen/CreateButton"));
        ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }, 60s))
            << world.ConsoleText();
    }
};

// Works in three parts: produce the state that a cut leaves, start again, then try to create a
// wallet under the same name. Where the name is taken, the stored keystore must be unchanged;
// where it is free, the new wallet takes the file and an earlier one must still be readable beside
// it.
TEST_P(CreateWalletCutTest, NoNameStaysUnusableAndNoKeyIsLost) {
    const CutCase& c = GetParam();
    std::string earlier;  // the address of the cut creation's wallet, if it stored one
    if (c.cut == Cut::MarkOnly) {
        // The mark is all that exists, holding an address for which no keystore was stored. The
        // variable for the earlier address stays empty, and the later checks take that to mean
        // that there is nothing to keep aside. The temporary stream is closed at the end of the
        // statement.
        std::ofstream(File(".pending")) << "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";
    } else {
        ReachPasswordPanel();
        EnterPassword(kPassword);
        world.Click(P("PasswordScreen/ContinueButton"));
        // The cases below call the cloud services directly, so their initialisation must be
        // finished first.
        ASSERT_TRUE(world.WaitForLog("Veyra Services initialized successfully."));
        earlier = Screen().TempAccount()->GetAddress();
        ASSERT_TRUE(std::filesystem::exists(File(".pending")));
        if (c.cut == Cut::SignUpRefused) {
            bool done = false;
            // Gives the name to an account with another password and then signs out with the token
            // cleared, so Create meets a name that it cannot sign up.
            world.cloud->SignUpWithUsernamePassword("Hero123", "Other#123", [&](auto r) {
                EXPECT_TRUE(r.Ok());
                world.cloud->SignOut(true);
                done = true;
            });
            // The callback writes to a variable of this block, so the block must not be left
            // before it has run.
            ASSERT_TRUE(world.RunUntil([&] { return done; }));
        }
        // Cut off only now, because the initialisation above needed the service.
        if (c.cut == Cut::SignUpUnreachable) world.cloud->SetReachable(false);
        if (c.cut != Cut::AfterPasswordStep) CreateAndReachMenu();
        // The second creation needs the service in every case. Where it was never cut off, this
        // changes nothing.
        world.cloud->SetReachable(true);
        EXPECT_EQ(std::filesystem::exists(File(".pending")), c.cut == Cut::AfterPasswordStep ||
                                                                 c.cut == Cut::SignUpUnreachable ||
                                                                 c.cut == Cut::SignUpRefused)
            << "the mark goes once the account is made";
        // The whole creation has run and removed its mark. Writing the mark again gives the files
        // that a kill between the account and the removal would leave.
        if (c.cut == Cut::AfterSignUpBeforeUnmark) std::ofstream(File(".pending")) << earlier;
    }
    NextStart();

    if (c.cut == Cut::AfterSignUpBeforeUnmark) {
        // The wallet logs in, which proves its account and clears the mark.
        world.Get<Engine::Dropdown>("Canvas/Hub/WalletDropdown").SetValue(1);
        world.Type("Canvas/Hub/LoginPanel/PasswordField", kPassword);
        world.Click("Canvas/Hub/LoginPanel/LoginButton");
        ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }))
            << world.ConsoleText();
        EXPECT_FALSE(std::filesystem::exists(File(".pending")));
        // The login went on to the menu, so the hub has to be loaded once more before the name can
        // be tried.
        NextStart();
    }

    OpenCreate();
    world.Get<Engine::Toggle>(P("MnemonicScreen/BackupToggle")).SetIsOn(true);
    world.Click(P("MnemonicScreen/NextButton"));
    world.Type(P("WalletNameScreen/WalletNameField"), "Hero123");
    world.Type(P("WalletNameScreen/EmailField"), kEmail);
    const auto& refusal = world.Get<Engine::Text>(P("WalletNameScreen/WalletNameRefusal"));
    // The account of this name exists, so the name is refused while it is typed, and the keystore
    // must still hold the first wallet. The two cases of this kind end here.
    if (!c.nameFree) {
        EXPECT_EQ(refusal.text, Game::Wallet::OtherWalletStoredNotice("Hero123"));
        EXPECT_FALSE(world.Usable(P("WalletNameScreen/SetupButton")));
        EXPECT_EQ(AddressIn(File()), earlier);
        return;
    }
    EXPECT_EQ(refusal.text, "");
    world.Click(P("WalletNameScreen/SetupButton"));
    ASSERT_TRUE(world.RunUntil([&] { return world.Shown(P("PasswordScreen")); }, 10s));
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    ASSERT_TRUE(world.Shown(P("VerificationScreen"))) << world.ConsoleText();
    const std::string address = Screen().TempAccount()->GetAddress();
    // The name's own file now belongs to the new wallet.
    EXPECT_EQ(AddressIn(File()), address);
    // With only a mark left behind there was no keystore to move, so a file kept aside would be
    // wrong here.
    if (earlier.empty()) {
        EXPECT_FALSE(std::filesystem::exists(File(".unfinished")));
    } else {
        EXPECT_EQ(AddressIn(File(".unfinished")), earlier) << "the earlier key is kept aside";
        // The console names the full path, so the kept key can be found.
        EXPECT_TRUE(world.AnyLineContains(File(".unfinished").string()));
    }
    CreateAndReachMenu();
    // The mark goes only with a successful sign-up. In the refused case the account name still
    // belongs to someone else, so the second creation reaches the menu with its mark in place as
    // well.
    EXPECT_EQ(std::filesystem::exists(File(".pending")), !c.signsUpAgain);
    EXPECT_FALSE(world.AnyLineContains("Cannot remove")) << world.ConsoleText();
    if (c.signsUpAgain) {
        EXPECT_TRUE(world.Logged("PlayerName successfully updated to: Hero123"));
    }
}

// The last two values of a row are whether the name is free and whether the new sign-up succeeds.
// "SignUpRefused" has true and false: the stored keystore may be replaced, but the cloud name
// stays taken. In the two rows with false and false no second creation happens, so the last value
// is not used.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CreateWalletCutTest,
    ::testing::Values(CutCase{"MarkOnly", Cut::MarkOnly, true, true},
                      CutCase{"AfterPasswordStep", Cut::AfterPasswordStep, true, true},
                      CutCase{"SignUpUnreachable", Cut::SignUpUnreachable, true, true},
                      CutCase{"SignUpRefused", Cut::SignUpRefused, true, false},
                      CutCase{"AfterSignUpBeforeUnmark", Cut::AfterSignUpBeforeUnmark, false,
                              false},
                      CutCase{"Completed", Cut::Completed, false, false}),
    [](const auto& info) { return std::string(info.param.id); });

// A failed sign-up still stores the wallet and loads the menu, and signs out whoever was
// signed in. The stored session token goes only where its account has another key: a named
// account's token is revoked (its password signs it in again), an anonymous account's token,
// its only key, stays, and so does one the unreachable service cannot judge.
struct SignUpFailure {
    const char* id;
    bool nameTaken;        // else the service cannot be reached
    bool anonymousBefore;  // the earlier session is an anonymous account's, else "Previous1"'s
    // Whether the stored token is still there after the failure. Of the four cases only a taken
    // name after a named session loses it.
    bool tokenKept;
    const char* error;
};

// Puts the cloud services into the state before the failure: a name already taken, or an earlier
// session that is still signed in.
class CreateWalletSignUpTest : public CreateWalletTest,
                               public ::testing::WithParamInterface<SignUpFailure> {
protected:
    // Signs up and waits for the answer, so the next step finds the account made. Without stay it
    // also signs out and clears the token, leaving the account but no session.
    void SignUp(const std::string& name, bool stay) {
        auto& cloud = *world.cloud;
        bool done = false;
        cloud.SignUpWithUsernamePassword(name, kPassword, [&](auto r) {
            EXPECT_TRUE(r.Ok()) << name;
            if (!stay) cloud.SignOut(true);
            done = true;
        });
        ASSERT_TRUE(world.RunUntil([&] { return done; }));
    }
    // Returns the player id, by which the test recognises the same anonymous account later, or an
    // empty string if the sign-in failed.
    std::string SignInAnonymously() {
        std::string id;
        bool done = false;
        world.cloud->SignInAnonymously([&](auto r) {
            if (r.Ok()) id = r.Value().playerId;
            done = true;
        });
        EXPECT_TRUE(world.RunUntil([&] { return done; }));
        return id;
    }
};

// The earlier session is set up between the password step and Create, so the sign-up that Create
// tries starts with somebody else signed in. The wallet must be stored and the menu reached all
// the same, with nobody signed in at the end.
TEST_P(CreateWalletSignUpTest, AFailedSignUpStoresTheWalletAndSignsOut) {
    const SignUpFailure& c = GetParam();
    ReachPasswordPanel();
    EnterPassword(kPassword);
    world.Click(P("PasswordScreen/ContinueButton"));
    ASSERT_TRUE(world.WaitForLog("Veyra Services initialized successfully."));
    // Taken before the earlier session is started, because this helper call ends by signing out
    // and clearing the token, which would wipe that session.
    if (c.nameTaken) SignUp("Hero123", /*stay=*/false);
    std::string before;
    if (c.anonymousBefore)
        before = SignInAnonymously();
    else
        SignUp("Previous1", /*stay=*/true);
    ASSERT_TRUE(world.cloud->SessionTokenExists());
    // Must follow the sign-ins above, which need the service themselves.
    if (!c.nameTaken) world.cloud->SetReachable(false);

    world.Click(P("VerificationScreen/CreateButton"));
    ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }, 60s))
        << world.ConsoleText();
    EXPECT_TRUE(world.AnyLineContains(c.error)) << world.ConsoleText();
    EXPECT_TRUE(Services::Keystore::WalletLibrary::LoadByName("Hero123").has_value());
    EXPECT_FALSE(world.cloud->IsSignedIn());
    // The name of the earlier account must be gone too, or the new wallet's player would appear
    // under it.
    EXPECT_NE(world.cloud->PlayerName(), "Previous1");
    world.Frames(2);
    EXPECT_EQ(world.cloud->SessionTokenExists(), c.tokenKept);
    if (c.anonymousBefore) {
        world.cloud->SetReachable(true);
        // Getting the same id back proves that the kept token still opens the old account; a lost
        // token would have led to a new one.
        EXPECT_EQ(SignInAnonymously(), before) << "the anonymous account is resumed";
    }
}

// Both reasons for failure, each after a named and after an anonymous session. "NameTaken" expects
// the token to be gone, since "Previous1" can sign in with its password. The same failure after an
// anonymous session expects it to be kept.
INSTANTIATE_TEST_SUITE_P(
    Failures, CreateWalletSignUpTest,
    ::testing::Values(SignUpFailure{"Unreachable", false, false, true, "Request failed: "},
                      SignUpFailure{"NameTaken", true, false, false,
                                    "Authentication error: Username already exists."},
                      SignUpFailure{"UnreachableAfterAnonymous", false, true, true,
                                    "Request failed: "},
                      SignUpFailure{"NameTakenAfterAnonymous", true, true, true,
                                    "Authentication error: Username already exists."}),
    [](const auto& info) { return std::string(info.param.id); });

}  // namespace

namespace {

using namespace WalletTest;

// The services are out of reach before the scene is loaded, so their initialisation fails when the
// screen opens. The panels still work up to Create, which stores the wallet and sets the identity,
// then stops with an error instead of starting the account step.
TEST(CreateWalletOffline, AFailedInitialisationEndsTheCreationBeforeTheMenu) {
    WalletWorld world;
    world.cloud->SetReachable(false);
    world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
    world.engine.LoadScene("Corvanel");
    world.Frames(2);
    world.Click("Canvas/Hub/MainButtons/CreateWalletButton");
    // Waits for the failure itself, so Create later meets a finished, failed initialisation and
    // not one still under way.
    ASSERT_TRUE(world.RunUntil(
        [&] { return world.AnyLineContains("Failed to initialize Veyra Services: "); }));

    const std::string s = "Canvas/CreateWalletScreen/";
    world.Get<Engine::Toggle>(s + "MnemonicScreen/BackupToggle").SetIsOn(true);
    world.Click(s + "MnemonicScreen/NextButton");
    world.Type(s + "WalletNameScreen/WalletNameField", "Hero123");
    world.Type(s + "WalletNameScreen/EmailField", kEmail);
    world.Click(s + "WalletNameScreen/SetupButton");
    ASSERT_TRUE(world.RunUntil([&] { return world.Shown(s + "PasswordScreen"); }));
    world.Type(s + "PasswordScreen/PasswordField", kPassword);
    world.Type(s + "PasswordScreen/ConfirmPasswordField", kPassword);
    world.Click(s + "PasswordScreen/ContinueButton");
    // Clears the earlier initialisation failure, so the error found below can only come from the
    // Create step.
    world.engine.console().ClearLines();
    world.Click(s + "VerificationScreen/CreateButton");
    ASSERT_TRUE(world.RunUntil([&] {
        for (const auto& l : world.engine.console().Lines())
            if (l.level == Engine::LogLevel::Error &&
                l.text.find("cannot be reached") != std::string::npos)
                return true;
        return false;
    })) << world.ConsoleText();
    // Longer than the pause of one second before the menu in a successful creation, so a scheduled
    // load would show.
    world.engine.Advance(2);
    EXPECT_FALSE(world.engine.IsSceneLoaded("MainMenu"));
    EXPECT_FALSE(world.AnyLineContains("Attempting to create VGS account"));
    // The wallet is stored and is the identity; only the cloud account and the menu are missing.
    EXPECT_TRUE(Services::Keystore::WalletLibrary::LoadByName("Hero123").has_value());
    EXPECT_TRUE(world.Identity().GetWalletId().has_value());
}

}  // namespace

namespace {

using namespace WalletTest;

// Each start of the screen makes a new phrase, and its tiles replace whatever scene data put
// in the container.
TEST(CreateWalletTiles, EachStartShowsANewPhraseInAClearedContainer) {
    WalletWorld world(/*withBackend=*/false);
    std::set<std::string> phrases;
    for (int round = 0; round < 2; ++round) {
        Engine::Engine& e = world.engine;
        auto& screen = e.CreateObject("Screen");
        auto& container = e.CreateObject("Words", &screen);
        e.CreateObject("PlacedByScene", &container).AddComponent<Engine::Text>().text = "old";
        auto& cw = screen.AddComponent<CreateWallet>();
        // The fields are set after the component is added and before the first frame, where its
        // start-up reads them.
        cw.mnemonicWordsContainer = &container;
        // A tile with its text on a child object, so the screen has to search the children to find
        // the label.
        cw.mnemonicWordTemplate = Engine::MakeTemplate("Tile", [](Engine::SceneObject& root) {
            root.engine().CreateObject("Label", &root).AddComponent<Engine::Text>();
        });
        world.Frames(2);
        const std::string phrase = cw.GeneratedMnemonic();
        phrases.insert(phrase);
        std::istringstream in(phrase);
        const std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
        // The container held one object before. Thirteen children would mean that the new tiles
        // were added to the old one.
        ASSERT_EQ(container.transform().childCount(), 12) << "the scene's tile is gone";
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(container.transform()
                          .GetChild(i)
                          .gameObject()
                          .GetComponentInChildren<Engine::Text>()
                          ->text,
                      words[static_cast<std::size_t>(i)]);
        // Removes the whole screen, so the next round starts a new component with a container of
        // its own.
        e.Destroy(screen);
        world.Frames(1);
    }
    // A set drops duplicates, so size 2 means two different phrases. Twelve BIP-39 words stand for
    // 128 random bits, which makes an equal pair by chance practically impossible.
    EXPECT_EQ(phrases.size(), 2u);
}

// The start-up wires the resend button only when scene data bound nothing to its click, so a
// press asks for the mail once either way (here there is no wallet to mail about, which the
// ask logs).
TEST(CreateWalletResend, APressAsksOnceWhetherOrNotSceneDataBoundIt) {
    for (const bool bound : {false, true}) {
        WalletWorld world(/*withBackend=*/false);
        auto& screen = world.engine.CreateObject("Screen");
        auto& resend = world.engine.CreateObject("Resend", &screen).AddComponent<Engine::Button>();
        auto& cw = screen.AddComponent<CreateWallet>();
        cw.resendValidationCodeButton = &resend;
        // The binding is in place before the first frame, so the start-up finds it and must not
        // add a second listener.
        if (bound)
            resend.onClick.AddPersistentListener("OnResendValidationCodeButtonClicked", [&cw] {
                cw.OnResendValidationCodeButtonClicked();
            });
        world.Frames(2);
        ASSERT_FALSE(resend.interactable) << "unusable from the start-up on";
        // The start-up has switched the button off and no countdown runs that would release it, so
        // the test does so before pressing.
        resend.interactable = true;
        resend.Click();
        // Zero lines would mean that the press reached no handler, two that both the scene's
        // binding and the start-up's own answered it.
        EXPECT_EQ(world.engine.console().Count("Wallet address is invalid or missing!"), 1)
            << (bound ? "bound by scene data" : "wired by the start-up");
    }
}

// A start-up that cannot make the phrase (no word list to make it from) ends there: the
// failure is logged, nothing is wired, and the controls stay as scene data left them.
TEST(CreateWalletStartUp, WithoutAPhraseNothingIsWired) {
    WalletWorld world(/*withBackend=*/false);
    TempDir noPackagedData;
    // The empty folder becomes the packaged data, so there is no word list to read when the
    // start-up makes the phrase.
    Game::Platform::InstallStorage(world.engine, world.dir.Path(), noPackagedData.Path());
    Engine::Engine& e = world.engine;
    auto& screen = e.CreateObject("Screen");
    auto& container = e.CreateObject("Words", &screen);
    e.CreateObject("PlacedByScene", &container);
    auto& name = e.CreateObject("Name", &screen).AddComponent<Engine::InputField>();
    auto& next = e.CreateObject("Next", &screen).AddComponent<Engine::Button>();
    auto& resend = e.CreateObject("Resend", &screen).AddComponent<Engine::Button>();
    auto& cw = screen.AddComponent<CreateWallet>();
    cw.mnemonicWordsContainer = &container;
    cw.walletNameField = &name;
    cw.buttonMnemonicNext = &next;
    cw.resendValidationCodeButton = &resend;
    Game::Platform::Clipboard().SetText("kept");
    world.Frames(2);

    EXPECT_TRUE(world.AnyLineContains("The BIP-39 word list cannot be read"))
        << world.ConsoleText();
    EXPECT_EQ(cw.GeneratedMnemonic(), "");
    // The object placed by the scene is still there: the container may be cleared only once there
    // is a phrase to fill it with.
    EXPECT_EQ(container.transform().childCount(), 1);
    // A start-up that had gone on would have switched both buttons off, so usable buttons show
    // that it stopped before the wiring.
    EXPECT_TRUE(next.interactable);
    EXPECT_TRUE(resend.interactable);
    name.SetText("Hero123");
    EXPECT_EQ(cw.TempAccountName(), "") << "the name field has no listener";
    cw.CopyMnemonicClicked();
    EXPECT_TRUE(world.Logged("No mnemonic available to copy."));
    // Copying without a phrase must leave the player's clipboard as it was and not overwrite it
    // with an empty text.
    EXPECT_EQ(Game::Platform::Clipboard().GetText(), "kept");
}

}  // namespace

namespace {

using namespace WalletTest;
using namespace Services::Cloud;

// The embedded services, except that a sign-up gives the new account a player name before it
// completes (as another sign-in handler might).
class NamingCloud : public ICloudServices {
public:
    // Shares the embedded services with the test, which can go on inspecting the same object
    // through the world. Calls other than the sign-up are passed on unchanged.
    NamingCloud(std::shared_ptr<EmbeddedCloudServices> inner, std::string name)
        : inner_(std::move(inner)), name_(std::move(name)) {}
    std::size_t Poll() override { return inner_->Poll(); }
    ServicesState State() const override { return inner_->State(); }
    void Initialize(Completion<Done> done) override { inner_->Initialize(std::move(done)); }
    void SignInAnonymously(Completion<PlayerInfo> done) override {
        inner_->SignInAnonymously(std::move(done));
    }
    void SignInWithUsernamePassword(std::string u, std::string p,
                                    Completion<PlayerInfo> done) override {
        inner_->SignInWithUsernamePassword(std::move(u), std::move(p), std::move(done));
    }
    void SignUpWithUsernamePassword(std::string u, std::string p,
                                    Completion<PlayerInfo> done) override {
        // Puts a rename between the inner sign-up and the caller's completion. The callback holds
        // its own shared pointer, so the inner services outlive the wait even if this wrapper is
        // dropped.
        inner_->SignUpWithUsernamePassword(
            std::move(u), std::move(p),
            [inner = inner_, name = name_, done = std::move(done)](Result<PlayerInfo> r) {
                // A failed sign-up is passed on at once; there is no account to name.
                if (!r.Ok()) return done(std::move(r));
                // The caller gets the result of the sign-up, whatever the rename returned. When it
                // is told, the rename has completed, so a look at the player name then finds it
                // set.
                inner->UpdatePlayerName(name, [done, r](Result<std::string>) { done(r); });
            });
    }
    void SignOut(bool clear) override { inner_->SignOut(clear); }
    void SignOutSparingOnlyKey() override { inner_->SignOutSparingOnlyKey(); }
    bool IsSignedIn() const override { return inner_->IsSignedIn(); }
    bool SessionTokenExists() const override { return inner_->SessionTokenExists(); }
    std::string PlayerId() const override { return inner_->PlayerId(); }
    std::string PlayerName() const override { return inner_->PlayerName(); }
    void UpdatePlayerName(std::string n, Completion<std::string> done) override {
        inner_->UpdatePlayerName(std::move(n), std::move(done));
    }
    SubscriptionId Subscribe(AuthEvent e, std::function<void()> l) override {
        return inner_->Subscribe(e, std::move(l));
    }
    void Unsubscribe(SubscriptionId id) override { inner_->Unsubscribe(id); }
    void AddPlayerScore(std::string id, double score, ScoreMetadata m,
                        Completion<LeaderboardEntry> done) override {
        inner_->AddPlayerScore(std::move(id), score, std::move(m), std::move(done));
    }
    void GetScores(std::string id, GetScoresOptions o, Completion<ScoresPage> done) override {
        inner_->GetScores(std::move(id), std::move(o), std::move(done));
    }

private:
    std::shared_ptr<EmbeddedCloudServices> inner_;
    std::string name_;
};

TEST(CreateWalletNamedAccount, AnExistingPlayerNameIsKept) {
    WalletWorld world;
    // Installed before the scene is loaded, so the screen works with the wrapper from its start-up
    // on.
    Game::Platform::InstallCloud(world.engine,
                                 std::make_shared<NamingCloud>(world.cloud, "Keeper1"));
    world.engine.RegisterScene("Corvanel", Scenes::BuildCorvanel);
    world.engine.LoadScene("Corvanel");
    world.Frames(2);
    world.Click("Canvas/Hub/MainButtons/CreateWalletButton");
    world.Frames(2);
    const std::string s = "Canvas/CreateWalletScreen/";
    world.Get<Engine::Toggle>(s + "MnemonicScreen/BackupToggle").SetIsOn(true);
    world.Click(s + "MnemonicScreen/NextButton");
    world.Type(s + "WalletNameScreen/WalletNameField", "Hero123");
    world.Type(s + "WalletNameScreen/EmailField", kEmail);
    world.Click(s + "WalletNameScreen/SetupButton");
    ASSERT_TRUE(world.RunUntil([&] { return world.Shown(s + "PasswordScreen"); }));
    world.Type(s + "PasswordScreen/PasswordField", kPassword);
    world.Type(s + "PasswordScreen/ConfirmPasswordField", kPassword);
    world.Click(s + "PasswordScreen/ContinueButton");
    world.Click(s + "VerificationScreen/CreateButton");
    ASSERT_TRUE(world.RunUntil([&] { return world.engine.IsSceneLoaded("MainMenu"); }, 60s))
        << world.ConsoleText();
    EXPECT_TRUE(world.Logged("PlayerName already set to: Keeper1"));
    EXPECT_FALSE(world.AnyLineContains("PlayerName successfully updated to: "));
    EXPECT_TRUE(world.Logged("Signed in as: Keeper1"));
    // The player name stays that of the account while the wallet name below is the typed one, so
    // the two may differ after a creation.
    EXPECT_EQ(world.cloud->PlayerName(), "Keeper1");
    EXPECT_EQ(world.Identity().GetWalletName().value_or(""), "Hero123");
}

}  // namespace

namespace {

// The phrases are made from the packaged word list; a list other than the standard one (here
// the same words, two of them swapped) would give phrases nothing else restores, so it is not
// taken, and neither is a list when no packaged data is installed.
TEST(EnglishWordList, OnlyTheStandardListIsTaken) {
    // Goes through three states of the packaged data in turn: none installed, a list with two
    // words swapped, and the standard list. The good list comes last, so the refusals before it
    // cannot be explained by a list that was already loaded.
    TempDir player, packaged;
    std::ifstream in(DataDir() / "bip39-english.txt");
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    // Each word of a phrase stands for 11 bits, and 2 to the power of 11 is 2048. It also shows
    // that the source file was read in full.
    ASSERT_EQ(words.size(), 2048u);
    // Truncates the file, so each call replaces the list of the one before.
    auto write = [&](const std::vector<std::string>& ws) {
        std::ofstream outFile(packaged.Path() / "bip39-english.txt", std::ios::trunc);
        for (const std::string& w : ws) outFile << w << '\n';
    };
    {
        Engine::Engine engine;
        // A new engine without installed storage has no packaged data at all, and that must be an
        // error and not an empty list.
        EXPECT_THROW(Game::Wallet::EnglishWordList(), std::runtime_error);
    }
    auto swapped = words;
    // Same words and same count, only the order differs, so counting or looking words up would not
    // notice. Index 0 would now read "ability" instead of "abandon", and the same entropy would
    // give another phrase.
    std::swap(swapped[0], swapped[1]);
    write(swapped);
    {
        Engine::Engine engine;
        Game::Platform::InstallStorage(engine, player.Path(), packaged.Path());
        try {
            (void)Game::Wallet::EnglishWordList();
            ADD_FAILURE() << "a reordered list was taken";
        } catch (const std::runtime_error& e) {
            // The message has to name the folder, so that whoever sees it knows which list was
            // refused.
            EXPECT_NE(std::string(e.what()).find(packaged.Path().string()), std::string::npos)
                << e.what();
        }
    }
    write(words);
    {
        Engine::Engine engine;
        Game::Platform::InstallStorage(engine, player.Path(), packaged.Path());
        const Services::Chain::WordList& list = Game::Wallet::EnglishWordList();
        // The first and the last word, at indices 0 and 2047, show that the whole range is there
        // and in the standard order.
        EXPECT_EQ(list.Word(0), "abandon");
        EXPECT_EQ(list.Word(2047), "zoo");
    }
}

}  // namespace
