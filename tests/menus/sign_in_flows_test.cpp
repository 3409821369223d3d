// The menu's sign-in flows through its panels, against the embedded cloud service.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "game/frame/scene_controller.h"
#include "game/leaderboards/leaderboard_uploader.h"
#include "game/menus/menu_manager.h"
#include "game/menus/menu_panels.h"
#include "game/menus/menu_widgets.h"
#include "game/platform/audio.h"
#include "game/platform/http.h"
#include "menus/menu_world.h"

namespace {

using MenuTest::TempFolder;
using MenuTest::World;
using Action = ErrorMenu::Action;

constexpr const char* kGoodPassword = "Sunny#2024";

class SignInFlows : public ::testing::Test {
protected:
    TempFolder folder;
    World world{folder};

    ErrorMenu& Error() { return world.Get<ErrorMenu>("MenuCanvas/ErrorPanel"); }
    std::string ErrorText() { return world.TextAt(std::string(World::kError) + "ErrorText"); }
    std::string ButtonText() {
        return world.TextAt(std::string(World::kError) + "ActionButton/Text");
    }
    void Fill(const std::string& user, const std::string& password) {
        world.Type(std::string(World::kAuth) + "UsernameInput", user);
        world.Type(std::string(World::kAuth) + "PasswordInput", password);
    }
    void SignUpThroughPanel(const std::string& user, const std::string& password = kGoodPassword) {
        Fill(user, password);
        ASSERT_TRUE(world.Click(std::string(World::kAuth) + "SignUpButton"));
    }
    Services::Cloud::Result<Services::Cloud::PlayerInfo> SignInDirectly(const std::string& user,
                                                                        const std::string& pw) {
        auto& svc = *world.cloud;
        return Services::Cloud::RunBlocking<Services::Cloud::PlayerInfo>(
            svc, [&](auto done) { svc.SignInWithUsernamePassword(user, pw, done); });
    }
};

TEST_F(SignInFlows, FirstStartAsksForASignInOverTheLoadingPanel) {
    world.Load();
    EXPECT_EQ(world.Shown(), "loading");
    ASSERT_TRUE(world.ShownIs("loading auth"));
    EXPECT_TRUE(world.engine.runInBackground);
    EXPECT_TRUE(MenuManager::Singleton()->EventsInitialized());

    // The start closes every panel first: a retry over other panels ends on the same two.
    PanelManager::Open("main");
    Error().Open(Action::StartService, "", "");
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "loading auth");
}

TEST_F(SignInFlows, AFailedPlayerNameStepLeavesThePanelsAsTheSignInLeftThem) {
    // Runs before the menu's own handler: the service becomes unreachable just after signing in.
    world.cloud->Subscribe(Services::Cloud::AuthEvent::SignedIn,
                           [this] { world.cloud->SetReachable(false); });
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    SignUpThroughPanel("grace");
    ASSERT_TRUE(world.RunUntil([&] { return world.cloud->IsSignedIn(); }));
    world.Settle();
    EXPECT_EQ(world.Shown(), "auth loading");
    EXPECT_FALSE(world.engine.console().Contains(Engine::LogLevel::Error, "Unhandled task error"));
}

TEST_F(SignInFlows, SignUpReachesMainAndNamesThePlayer) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    SignUpThroughPanel("alice");
    EXPECT_EQ(world.Shown(), "auth loading");  // working
    ASSERT_TRUE(world.ShownIs("main"));
    EXPECT_EQ(world.TextAt(std::string(World::kMain) + "PlayerNameText"), "Player");
    EXPECT_EQ(world.cloud->PlayerName(), "Player");
}

TEST_F(SignInFlows, SurroundingBlanksAreTrimmedAndBlankInputsDoNothing) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    for (const char* button : {"SignInButton", "SignUpButton"}) {
        SCOPED_TRACE(button);
        Fill("   ", kGoodPassword);
        world.Click(std::string(World::kAuth) + button);
        Fill("bob", " \t ");
        world.Click(std::string(World::kAuth) + button);
        world.Settle(5);
        EXPECT_EQ(world.Shown(), "loading auth");
    }
    SignUpThroughPanel("  bob ", std::string("  ") + kGoodPassword + " ");
    ASSERT_TRUE(world.ShownIs("main"));
    world.Click(std::string(World::kMain) + "LogoutButton");
    EXPECT_TRUE(SignInDirectly("bob", kGoodPassword).Ok());
}

TEST_F(SignInFlows, SignUpPasswordRuleOpensTheErrorPanelOverTheInputs) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    SignUpThroughPanel("carol", "Abcdefg1");  // no symbol
    EXPECT_EQ(world.Shown(), "loading auth error");
    EXPECT_EQ(Error().action, Action::None);
    EXPECT_EQ(ErrorText(),
              "Passwrod does not match requrements, insert at least 1 uppercase, 1 lowercase, 1 "
              "digit and 1 symbol. with 8 minmum and 30 maximum");
    EXPECT_EQ(ButtonText(), "ok");
    EXPECT_EQ(world.Get<Engine::InputField>(std::string(World::kAuth) + "UsernameInput").text(),
              "carol");
    EXPECT_EQ(
        world.Get<Engine::InputField>(std::string(World::kAuth) + "PasswordInput").DisplayText(),
        "********")
        << "a typed password is shown masked";
    // "ok" closes the error panel only: the sign-in panel is not reopened, its inputs stay.
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "loading auth");
    EXPECT_EQ(world.Get<Engine::InputField>(std::string(World::kAuth) + "UsernameInput").text(),
              "carol");
}

TEST(PasswordRule, Table) {
    struct Case {
        const char* password;
        bool valid;
    } cases[] = {
        {"Abcdefg1", false},                         // 8, no symbol
        {"Abcdef1!", true},                          // 8 with all four classes
        {"Abcdef!", false},                          // 7
        {"Abcdefghijklmnopqrstuvwxyz12!", true},     // 29
        {"Abcdefghijklmnopqrstuvwxyz123!", true},    // 30
        {"Abcdefghijklmnopqrstuvwxyz1234!", false},  // 31
        {"abcdef1!", false},                         // no upper case
        {"ABCDEF1!", false},                         // no lower case
        {"Abcdefg!", false},                         // no digit
        {"Abcdef1 ", true},                          // a blank is a symbol
        {"Ábcdéf1!", true},                          // letters of other scripts
        {"Abcdef\xd9\xa1!", true},                   // an Arabic-Indic digit is a decimal digit
        {"\xff\xfe"
         "Abcdef1!",
         false},  // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(AuthenticationMenu::IsPasswordValid(c.password), c.valid);
    }
}

TEST_F(SignInFlows, WrongPasswordThenOkehReopensAnEmptySignInPanel) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    SignUpThroughPanel("dave");
    ASSERT_TRUE(world.ShownIs("main"));
    world.Click(std::string(World::kMain) + "LogoutButton");
    ASSERT_TRUE(world.ShownIs("auth"));

    Fill("dave", "Wrong#2024");
    world.Click(std::string(World::kAuth) + "SignInButton");
    EXPECT_EQ(world.Shown(), "auth loading");  // working
    ASSERT_TRUE(world.ShownIs("auth error"));
    EXPECT_EQ(ErrorText(), "Username or Password is wrong");
    EXPECT_EQ(ButtonText(), "OKeh");
    EXPECT_EQ(Error().action, Action::OpenAuthMenu);
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "auth");
    EXPECT_EQ(world.Get<Engine::InputField>(std::string(World::kAuth) + "UsernameInput").text(),
              "");
    EXPECT_EQ(world.Get<Engine::InputField>(std::string(World::kAuth) + "PasswordInput").text(),
              "");

    // A taken user name is the sign-up's authentication error.
    SignUpThroughPanel("dave");
    ASSERT_TRUE(world.ShownIs("auth error"));
    EXPECT_EQ(ErrorText(), "Failed to sign you up");
    EXPECT_EQ(ButtonText(), "OKeh");
}

TEST_F(SignInFlows, UnreachableServiceFailuresAndTheirActions) {
    world.cloud->SetReachable(false);
    world.Load();
    ASSERT_TRUE(world.ShownIs("error"));
    EXPECT_EQ(ErrorText(), "Failed to connect to the netowork");
    EXPECT_EQ(ButtonText(), "retry");
    EXPECT_EQ(Error().action, Action::StartService);

    // "retry" runs the whole start again.
    world.cloud->SetReachable(true);
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "loading");
    ASSERT_TRUE(world.ShownIs("loading auth"));
    world.Settle();
    EXPECT_EQ(world.Shown(), "loading auth") << "the start only, no sign-in as well";
    EXPECT_FALSE(world.cloud->IsSignedIn());

    // User name sign-in and sign-up while unreachable.
    world.cloud->SetReachable(false);
    Fill("erin", kGoodPassword);
    world.Click(std::string(World::kAuth) + "SignInButton");
    ASSERT_TRUE(world.ShownIs("auth error"));
    EXPECT_EQ(ErrorText(), "Failed to connect to the network.");
    EXPECT_EQ(ButtonText(), "okeh");
    EXPECT_EQ(Error().action, Action::OpenAuthMenu);
    world.Click(std::string(World::kError) + "ActionButton");
    SignUpThroughPanel("erin");
    ASSERT_TRUE(world.ShownIs("auth error"));
    EXPECT_EQ(ErrorText(), "Failed to connect to the network.");
    EXPECT_EQ(Error().action, Action::OpenAuthMenu);
    world.Click(std::string(World::kError) + "ActionButton");

    // Anonymous sign-in while unreachable offers a retry of the sign-in.
    world.Click(std::string(World::kAuth) + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("auth error"));
    EXPECT_EQ(ErrorText(), "Failed to connect to the network");
    EXPECT_EQ(ButtonText(), "retry");
    EXPECT_EQ(Error().action, Action::SignIn);
    world.cloud->SetReachable(true);
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "auth loading") << "the sign-in again, over what was open";
    ASSERT_TRUE(world.ShownIs("main"));
}

TEST_F(SignInFlows, ErrorPanelReopenedWithEmptyTextsKeepsThePreviousOnes) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    Error().Open(Action::SignIn, "first", "again");
    Error().Open(Action::OpenAuthMenu, "", "");
    EXPECT_EQ(ErrorText(), "first");
    EXPECT_EQ(ButtonText(), "again");
    EXPECT_EQ(Error().action, Action::OpenAuthMenu);
    // Its button closes every panel, the loading panel beneath included, and opens the sign-in.
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "auth");
    PanelManager::Open("error");  // opened without an action: its button does nothing
    EXPECT_EQ(Error().action, Action::None);
}

TEST_F(SignInFlows, LogoutKeepsTheSessionSoTheNextStartResumesIt) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    world.Click(std::string(World::kAuth) + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("main"));
    const std::string player = world.cloud->PlayerId();
    world.Click(std::string(World::kMain) + "LogoutButton");
    EXPECT_EQ(world.Shown(), "auth");
    EXPECT_TRUE(world.cloud->SessionTokenExists());

    // The next start of the menu runs the anonymous sign-in instead of asking.
    world.Load();
    ASSERT_TRUE(world.ShownIs("main"));
    EXPECT_EQ(world.cloud->PlayerId(), player);
    EXPECT_EQ(world.TextAt(std::string(World::kMain) + "PlayerNameText"), "Player");
}

TEST_F(SignInFlows, ASignOutFromOutsideTheMenuClosesEveryPanelAndOpensTheSignIn) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    world.Click(std::string(World::kAuth) + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("main"));
    Error().Open(Action::SignIn, "shown", "over main");
    ASSERT_EQ(world.Shown(), "main error");
    world.cloud->SignOut(false);  // the service's own sign-out: only its event reaches the menu
    EXPECT_TRUE(world.ShownIs("auth")) << world.Shown();
}

TEST_F(SignInFlows, RefusedStoredSessionOffersTheSignInPanel) {
    // A stored token the service does not know: the anonymous resumption is refused.
    {
        std::ofstream token(folder.Path() / "persistent" / "cloud_session_token");
        token << std::string(64, 'a');
    }
    world.MakeCloud();
    world.Load();
    ASSERT_TRUE(world.ShownIs("error"));
    EXPECT_EQ(ErrorText(), "Failed to sign in");
    EXPECT_EQ(ButtonText(), "okeh");
    world.Click(std::string(World::kError) + "ActionButton");
    EXPECT_EQ(world.Shown(), "auth");
}

TEST_F(SignInFlows, ExpiredSessionSignsInAnonymouslyAgain) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    SignUpThroughPanel("frank");
    ASSERT_TRUE(world.ShownIs("main"));
    const std::string before = world.cloud->PlayerId();
    world.clock.Advance(31LL * 24 * 3600);
    // The next call finds the session expired; the expired handler signs in anonymously,
    // which (the expired token being gone) makes a new account, named "Player" on sign-in.
    auto& svc = *world.cloud;
    svc.UpdatePlayerName("Frank", [](Services::Cloud::Result<std::string> r) { (void)r; });
    ASSERT_TRUE(world.RunUntil([&] {
        return svc.IsSignedIn() && svc.PlayerId() != before && svc.PlayerName() == "Player";
    }));
    ASSERT_TRUE(world.ShownIs("main"));
}

}  // namespace

namespace {

// The signed-in menu's controls are wired as the scene data says.
TEST_F(SignInFlows, MenuScreensAreBoundToTheirControls) {
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    world.Click(std::string(World::kAuth) + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("main"));
    const std::string main = World::kMain;

    auto& play = world.Get<Engine::Button>(main + "PlayButton");
    ASSERT_EQ(play.onClick.GetPersistentEventCount(), 1);
    EXPECT_EQ(play.onClick.GetPersistentMethodName(0), "SceneLoader.LoadScene");
    EXPECT_EQ(world.TextAt(main + "Text_EnergyVal"), "10/20");
    // The bar shows the same 10 of 20, and a press on it (once the first-run tutorial over
    // the menu is closed) moves nothing: it only shows.
    ASSERT_TRUE(world.Click("OverlayCanvas/TutorialPanel/CloseButton"));
    auto& bar = world.Get<Engine::Slider>(main + "EnergySlider");
    EXPECT_FLOAT_EQ(bar.value(), 0.5f);
    const Engine::Rect barRect =
        world.Get<Engine::RectTransform>(main + "EnergySlider").WorldRect();
    Engine::EventSystem(world.engine)
        .ClickAt({barRect.x + barRect.width * 0.9f, barRect.y + barRect.height / 2});
    EXPECT_FLOAT_EQ(bar.value(), 0.5f);

    // Feedback: a toggle of either group stores its answer; back clears the text and hides
    // the screen.
    ASSERT_TRUE(world.Click(main + "FeedbackButton"));
    EXPECT_TRUE(world.At("OverlayCanvas/FeedbackScreen").activeSelf());
    const std::string form = "OverlayCanvas/FeedbackScreen/Form/";
    const struct {
        const char* group;
        const char* key;
        int choice;
    } answers[] = {{"Visual", "VisualToggleSelected", 3},
                   {"Gameplay", "GameplayToggleSelected", 5}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.group);
        const std::string group = form + a.group;
        EXPECT_TRUE(world.Get<Engine::Toggle>(group + "1").isOn());
        ASSERT_TRUE(world.Get<Engine::Toggle>(group + std::to_string(a.choice)).Click());
        EXPECT_FALSE(world.Get<Engine::Toggle>(group + "1").isOn());
        EXPECT_EQ(Game::Platform::Settings().GetInt(a.key), a.choice);
    }
    world.Type(form + "FeedbackInput", "hello");
    ASSERT_TRUE(world.Click(form + "BackButton"));
    EXPECT_EQ(world.Get<Engine::InputField>(form + "FeedbackInput").text(), "");
    EXPECT_FALSE(world.At("OverlayCanvas/FeedbackScreen").activeSelf());

    // Settings: the sliders drive the mixer.
    ASSERT_TRUE(world.Click(main + "SettingsButton"));
    world.engine.Tick(1.0f / 60.0f);  // the slider component starts
    world.Get<Engine::Slider>("OverlayCanvas/SettingsScreen/MasterSlider").SetValue(0.1f);
    float master = 0;
    ASSERT_TRUE(Game::Platform::Mixer().GetFloat("Master", master));
    EXPECT_NEAR(master, -20.0f, 0.01f);

    // Leaderboard: shown and fetched by one click, a row showing rank, name, wallet and score.
    auto& svc = *world.cloud;
    ASSERT_TRUE(
        Services::Cloud::RunBlocking<Services::Cloud::LeaderboardEntry>(svc, [&](auto done) {
            svc.AddPlayerScore("Highscore", 1250,
                               Services::Cloud::ScoreMetadata::FromFields(
                                   {{"PlayerName", "Roadie7"}, {"WalletID", "5Wallet"}}),
                               done);
        }).Ok());
    ASSERT_TRUE(world.Click(main + "LeaderboardButton"));
    EXPECT_TRUE(world.At("OverlayCanvas/LeaderboardScreen").activeSelf());
    ASSERT_TRUE(world.RunUntil(
        [&] { return world.engine.console().Contains("Leaderboard fetched successfully."); }));
    const std::string row = "OverlayCanvas/LeaderboardScreen/Content/LeaderboardRow(Clone)/";
    EXPECT_EQ(world.TextAt(row + "RankText"), "1");
    EXPECT_EQ(world.TextAt(row + "UsernameText"), "Roadie7");
    EXPECT_EQ(world.TextAt(row + "WalletText"), "5Wallet");
    EXPECT_EQ(world.TextAt(row + "ScoreText"), "1250");

    // Carousel arrows, and a dot per page of which the current page's stands out.
    auto& swipe = world.Get<SwipeController>(main + "Carousel");
    auto dots = [&] {
        std::vector<std::string> sprites;
        for (int i = 1; i <= swipe.maxPage; ++i)
            sprites.push_back(
                world.Get<Engine::Image>(main + "Carousel/Dots/Dot" + std::to_string(i)).sprite);
        return sprites;
    };
    const std::vector<std::string> first = dots();
    ASSERT_EQ(first.size(), 3u);
    for (const std::string& sprite : first) EXPECT_NE(sprite, "") << "a plain box, not a dot";
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first[1], first[2]);
    ASSERT_TRUE(world.Click(main + "Carousel/NextButton"));
    EXPECT_EQ(swipe.currentPage(), 2);
    EXPECT_EQ(dots(), (std::vector<std::string>{first[1], first[0], first[1]}));
    // Each move brings the current page, and only it, into the carousel's window.
    const Engine::Rect window = world.Get<Engine::RectTransform>(main + "Carousel").WorldRect();
    for (int page = 2; page <= swipe.maxPage; ++page) {
        SCOPED_TRACE(page);
        if (page > 2) {
            ASSERT_TRUE(world.Click(main + "Carousel/NextButton"));
        }
        for (int i = 0; i < 40; ++i) world.engine.Tick(1.0f / 60.0f);
        for (int p = 1; p <= swipe.maxPage; ++p) {
            const std::string path = main + "Carousel/Pages/Page" + std::to_string(p);
            const Engine::Vector2 centre =
                world.Get<Engine::RectTransform>(path).WorldRect().center();
            EXPECT_EQ(window.Contains(centre), p == page) << path;
        }
    }
}

// Whether the screen at `top` hides the object at `beneath` and takes the presses aimed at
// it: a nearly opaque box of that screen is drawn over the object's whole rectangle, and a
// press at its middle lands on that screen.
::testing::AssertionResult Covers(World& world, const std::string& top,
                                  const std::string& beneath) {
    Engine::EventSystem events(world.engine);
    Engine::SceneObject& under = world.At(beneath);
    const Engine::Rect r = world.Get<Engine::RectTransform>(beneath).WorldRect();
    auto inTop = [&](const Engine::SceneObject* o) {
        for (const Engine::Transform* t = &o->transform(); t; t = t->parent())
            if (&t->gameObject() == &world.At(top)) return true;
        return false;
    };
    bool drawnAfter = false, hidden = false;
    for (const auto& item : events.CollectDrawList()) {
        if (item.object == &under) drawnAfter = true;
        const auto* image = item.object->GetComponent<Engine::Image>();
        if (drawnAfter && image && inTop(item.object) && image->color.a * item.alpha >= 0.8f &&
            item.rect.Contains({r.x, r.y}) && item.rect.Contains({r.x + r.width, r.y + r.height}))
            hidden = true;
    }
    if (!hidden) return ::testing::AssertionFailure() << top << " does not hide " << beneath;
    const Engine::SceneObject* hit = events.RaycastCanvas(r.center());
    if (!hit || !inTop(hit))
        return ::testing::AssertionFailure()
               << "a press on " << beneath << " lands on " << (hit ? hit->name() : "nothing");
    return ::testing::AssertionSuccess();
}

// A screen or panel put up over others hides them and keeps presses from reaching them.
TEST_F(SignInFlows, EachScreenHidesWhatLiesBeneathAndTakesItsPresses) {
    const std::string auth = World::kAuth, main = World::kMain;
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    EXPECT_TRUE(Covers(world, "OverlayCanvas/TutorialPanel", auth + "SignInButton"));
    ASSERT_TRUE(world.Click("OverlayCanvas/TutorialPanel/CloseButton"));
    EXPECT_TRUE(
        Covers(world, "MenuCanvas/AuthPanel", "MenuCanvas/LoadingPanel/Container/LoadingText"));
    SignUpThroughPanel("gina", "Abcdefg1");  // the password rule's error panel
    ASSERT_EQ(world.Shown(), "loading auth error");
    EXPECT_TRUE(Covers(world, "MenuCanvas/ErrorPanel", auth + "SignInButton"));
    world.Click(std::string(World::kError) + "ActionButton");

    world.Click(auth + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("main"));
    const std::string feedback = "OverlayCanvas/FeedbackScreen/";
    const struct {
        const char* button;  // on the signed-in panel
        const char* screen;
        std::vector<const char*> results;  // screens shown over that one, each in turn
    } screens[] = {
        {"LeaderboardButton", "OverlayCanvas/LeaderboardScreen", {}},
        {"FeedbackButton",
         "OverlayCanvas/FeedbackScreen",
         {"FeedbackLoading", "FeedbackConfirm", "FeedbackFail"}},
        {"SettingsButton", "OverlayCanvas/SettingsScreen", {}},
        {"TutorialButton", "OverlayCanvas/TutorialPanel", {}},
    };
    for (const auto& c : screens) {
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(world.Click(main + c.button));
        EXPECT_TRUE(Covers(world, c.screen, main + "PlayButton"));
        for (const char* result : c.results) {
            world.At(feedback + result).SetActive(true);
            EXPECT_TRUE(Covers(world, feedback + result, feedback + "Form/SubmitButton")) << result;
            world.At(feedback + result).SetActive(false);
        }
        world.At(c.screen).SetActive(false);
    }
}

}  // namespace

namespace {

// What the menu puts up at start: the first-run tutorial (on the first start only) over the
// sign-in; the screens the signed-in menu opens, and the feedback form's waiting and result
// screens, stay hidden until asked for.
TEST_F(SignInFlows, OverlayScreensStartHiddenAndTheTutorialShowsOnTheFirstStartOnly) {
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "first start" : "second start");
        world.Load();
        ASSERT_TRUE(world.ShownIs("loading auth"));
        for (const char* screen : {"LeaderboardScreen", "FeedbackScreen", "SettingsScreen",
                                   "FeedbackScreen/FeedbackLoading",
                                   "FeedbackScreen/FeedbackConfirm", "FeedbackScreen/FeedbackFail"})
            EXPECT_FALSE(world.At(std::string("OverlayCanvas/") + screen).activeSelf()) << screen;
        EXPECT_EQ(world.At("OverlayCanvas/TutorialPanel").activeSelf(), firstStart);
        if (firstStart) {
            ASSERT_TRUE(world.Click("OverlayCanvas/TutorialPanel/CloseButton"));
            EXPECT_FALSE(world.At("OverlayCanvas/TutorialPanel").activeSelf());
        }
    }
}

// Each screen tells the player what it is for: its heading, the feedback form's questions,
// the waiting and result messages, the names of the volume sliders.
TEST_F(SignInFlows, EachScreenSaysWhatItIsFor) {
    world.Load();
    const struct {
        const char* path;
        const char* says;  // words the text holds
    } texts[] = {
        {"MenuCanvas/AuthPanel/Container/Title", "Sign in"},
        {"OverlayCanvas/LeaderboardScreen/Title", "Highscore"},
        {"OverlayCanvas/SettingsScreen/Title", "Settings"},
        {"OverlayCanvas/SettingsScreen/MasterLabel", "Master"},
        {"OverlayCanvas/SettingsScreen/BGMLabel", "BGM"},
        {"OverlayCanvas/SettingsScreen/SFXLabel", "SFX"},
        {"OverlayCanvas/FeedbackScreen/Form/VisualQuestion", "visuals"},
        {"OverlayCanvas/FeedbackScreen/Form/GameplayQuestion", "gameplay"},
        {"OverlayCanvas/FeedbackScreen/FeedbackLoading/Text", "Sending"},
        {"OverlayCanvas/FeedbackScreen/FeedbackConfirm/Text", "Thank you"},
        {"OverlayCanvas/FeedbackScreen/FeedbackFail/Text", "could not be sent"},
        {"OverlayCanvas/TutorialPanel/Text", "energy"},
    };
    for (const auto& t : texts) {
        Engine::SceneObject* o = world.engine.FindPath(t.path);
        ASSERT_NE(o, nullptr) << t.path;
        ASSERT_NE(o->GetComponent<Engine::Text>(), nullptr) << t.path;
        EXPECT_NE(o->GetComponent<Engine::Text>()->text.find(t.says), std::string::npos) << t.path;
    }
}

// Feedback the backend does not take: the waiting screen once the answer is in, then the
// fail screen, while the confirm screen stays hidden.
TEST_F(SignInFlows, FeedbackThatCannotBeSentEndsOnTheFailScreen) {
    int closedPort = 0;
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), n), 0);
        ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n), 0);
        closedPort = ntohs(a.sin_port);
        ::close(s);  // bound, never listened on: a connection is refused
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(closedPort);
    Game::Platform::SetBackendUrls(world.engine, {base, base, base});
    world.Load();
    ASSERT_TRUE(world.ShownIs("loading auth"));
    world.Click(std::string(World::kAuth) + "AnonymousButton");
    ASSERT_TRUE(world.ShownIs("main"));
    ASSERT_TRUE(world.Click(std::string(World::kMain) + "FeedbackButton"));
    const std::string screen = "OverlayCanvas/FeedbackScreen/";
    auto shown = [&](const char* child) { return world.At(screen + child).activeSelf(); };
    ASSERT_TRUE(world.Click(screen + "Form/SubmitButton"));
    ASSERT_TRUE(world.RunUntil([&] { return shown("FeedbackLoading"); }));
    EXPECT_FALSE(shown("FeedbackFail"));
    ASSERT_TRUE(world.RunUntil([&] { return shown("FeedbackFail"); }));
    EXPECT_FALSE(shown("FeedbackLoading"));
    EXPECT_FALSE(shown("FeedbackConfirm"));
    ASSERT_TRUE(world.Click(screen + "FeedbackFail/CloseButton"));
    EXPECT_FALSE(shown("FeedbackFail"));
}

// Arriving from the splash: its scene controller and uploader serve; the menu's copies go.
TEST_F(SignInFlows, ProcessWideObjectsOfTheSplashWin) {
    world.engine.RegisterScene("Boot", [](Engine::Engine& e) {
        e.CreateObject("BootController").AddComponent<Game::Utility::SceneController>();
        e.CreateObject("BootUploader").AddComponent<LeaderboardUploader>();
    });
    world.Load("Boot");
    world.Load();
    world.engine.Tick(1.0f / 60.0f);
    auto controllers = world.engine.FindObjectsOfType<Game::Utility::SceneController>();
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0]->gameObject().name(), "BootController");
    auto uploaders = world.engine.FindObjectsOfType<LeaderboardUploader>();
    ASSERT_EQ(uploaders.size(), 1u);
    EXPECT_EQ(uploaders[0]->gameObject().name(), "BootUploader");
}

// Started on its own (no splash), the menu's controller and score upload serve and are kept
// across loads, so the game scene it leads to has them.
TEST_F(SignInFlows, MenuStartedAloneHasASceneControllerAndAScoreUpload) {
    world.Load();
    world.engine.Tick(1.0f / 60.0f);
    ASSERT_NE(Game::Utility::SceneController::Instance(), nullptr);
    EXPECT_TRUE(Game::Utility::SceneController::Instance()->gameObject().IsKeptAcrossLoads());
    auto uploaders = world.engine.FindObjectsOfType<LeaderboardUploader>();
    ASSERT_EQ(uploaders.size(), 1u);
    EXPECT_TRUE(uploaders[0]->gameObject().IsKeptAcrossLoads());
}

}  // namespace
