// The feedback form: answers restored from and kept in the stored settings, submit with the
// wallet address, and the confirm or fail screen 3 s after the backend's answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "backend/backend_fixture.h"
#include "game/backend/save_selected_toggle.h"
#include "game/frame/wallet_manager.h"
#include "game/platform/storage.h"

namespace {

namespace fs = std::filesystem;
using Assets::Scripts::SaveSelectedToggle;
using BackendTest::BackendWorld;

// Runs the form in a real engine against the loopback server, with settings stored in a temporary
// folder that each test gets for itself. A test sets the server's answer and the wallet, calls
// Load, works the toggles and then submits.
class FeedbackForm : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kv_feedback_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer, and tmpl
        // holds the real folder name only after the call.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        folder = tmpl;
        Game::Platform::InstallStorage(world.engine, folder, fs::path(KV_SOURCE_DIR) / "data");
        // This builder runs again at every load and reads withWallet and wallet at that moment, so
        // a test can change them between loads.
        world.engine.RegisterScene("Form", [this](Engine::Engine& e) {
            if (withWallet) {
                auto& holder = e.CreateObject("WalletManager").AddComponent<WalletManager>();
                if (!wallet.empty()) holder.SetWallet(wallet);
            }
            Engine::SceneObject& form = e.CreateObject("Form");
            // The toggles, the text field and the screens are assigned after the component is
            // added, so the form can use them only once the builder has got that far.
            auto& survey = form.AddComponent<SaveSelectedToggle>();
            for (int i = 0; i < 3; ++i) {
                survey.visualToggles.emplace_back(
                    &e.CreateObject("V" + std::to_string(i)).AddComponent<Engine::Toggle>());
                survey.gameplayToggles.emplace_back(
                    &e.CreateObject("G" + std::to_string(i)).AddComponent<Engine::Toggle>());
            }
            survey.feedbackInputField = &e.CreateObject("Text").AddComponent<Engine::InputField>();
            for (const char* name : {"Loading", "Confirm", "Fail"}) {
                Engine::SceneObject& screen = e.CreateObject(name);
                screen.SetActive(false);
            }
            // The screens are already inactive here, so FindPath has to find inactive objects too.
            // Shown depends on the same.
            survey.loadingScreen = e.FindPath("Loading");
            survey.confirmScreen = e.FindPath("Confirm");
            survey.failScreen = e.FindPath("Fail");
        });
    }
    void TearDown() override { fs::remove_all(folder); }

    // Rebuilds the scene and runs one frame. The stored settings survive, which lets a second Load
    // stand for the next visit to the form.
    SaveSelectedToggle& Load() {
        world.engine.LoadScene("Form");
        world.engine.Tick(0.016f);
        return *world.engine.FindObjectOfType<SaveSelectedToggle>();
    }
    // Positions count from 0 here but from 1 in the settings and in the request, so Visual(2) is
    // stored and sent as 3.
    Engine::Toggle& Visual(int i) { return *Form().visualToggles[i]; }
    Engine::Toggle& Gameplay(int i) { return *Form().gameplayToggles[i]; }
    // Looked up on every call because Load creates a new form; a reference kept from before would
    // belong to the old scene.
    SaveSelectedToggle& Form() { return *world.engine.FindObjectOfType<SaveSelectedToggle>(); }
    bool Shown(const char* screen) { return world.engine.FindPath(screen)->activeSelf(); }
    std::vector<std::string> Lines() { return BackendTest::Lines(world.engine.console()); }
    Engine::SettingsStore& Settings() { return Game::Platform::Settings(); }

    // Runs frames until the send routine's request was answered and judged.
    void UntilAnswered() {
        // An answer shows itself in one of three ways: the response text, an info line for an HTTP
        // or connection error, or an error-level line for an unreadable body. Lines of an earlier
        // submit match as well, so the console must be cleared before submitting again. A timeout
        // here ends only this helper, not the calling test.
        ASSERT_TRUE(RunUntil([&] {
            for (const auto& l : world.engine.console().Lines())
                if (l.text.starts_with("Response Text: ") || l.text.starts_with("Error: ") ||
                    l.level == Engine::LogLevel::Error)
                    return true;
            return false;
        }));
    }
    // The condition is checked before each frame, so no frame runs after it comes true. Frames
    // advance game time by only 1 ms, while the loop gives the server at least 5 s of real time.
    bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000; ++i) {
            if (done()) return true;
            world.engine.Tick(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    BackendWorld world;
    fs::path folder;
    bool withWallet = true;
    std::string wallet = "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";
};

TEST_F(FeedbackForm, FirstRunTurnsOnTheFirstToggleOfEachGroup) {
    Load();
    EXPECT_TRUE(Visual(0).isOn());
    EXPECT_FALSE(Visual(1).isOn());
    EXPECT_TRUE(Gameplay(0).isOn());
    EXPECT_FALSE(Gameplay(2).isOn());
    EXPECT_TRUE(
        world.engine.console().Contains("Toggle 0 for VisualToggleSelected is set to: True"));
    EXPECT_TRUE(
        world.engine.console().Contains("Toggle 2 for GameplayToggleSelected is set to: False"));
    EXPECT_TRUE(world.engine.console().Contains("No feedback found in Savebook."));
    // The first toggle is on only by default. Nothing is written until an answer is chosen or
    // submitted.
    EXPECT_FALSE(Settings().HasKey("VisualToggleSelected"));  // loading stores nothing
}

TEST_F(FeedbackForm, ChosenAnswersAndTextAreRestoredNextTime) {
    Load();
    Visual(2).SetIsOn(true);
    EXPECT_EQ(Settings().GetInt("VisualToggleSelected"), 3);
    EXPECT_TRUE(world.engine.console().Contains("Saved VisualToggleSelected as index: 3"));
    EXPECT_FALSE(Settings().IsDirty()) << "each answer is saved to disk at once";
    Gameplay(1).SetIsOn(true);
    EXPECT_EQ(Settings().GetInt("GameplayToggleSelected"), 2);
    world.engine.console().ClearLines();
    Visual(0).SetIsOn(false);  // turning off stores nothing
    EXPECT_EQ(Settings().GetInt("VisualToggleSelected"), 3);
    // Even turning off the toggle that was stored keeps the 3, so the reload below must turn
    // toggle 2 on again from the settings, not from how the form was left.
    Visual(2).SetIsOn(false);
    EXPECT_EQ(Settings().GetInt("VisualToggleSelected"), 3);
    EXPECT_TRUE(Lines().empty());
    Form().feedbackInputField->SetText("more waves");
    Form().SaveFeedback();
    EXPECT_FALSE(Settings().IsDirty()) << "the text is saved to disk at once";

    world.engine.console().ClearLines();
    Load();
    EXPECT_TRUE(Visual(2).isOn());
    EXPECT_FALSE(Visual(0).isOn());
    EXPECT_TRUE(Gameplay(1).isOn());
    EXPECT_FALSE(Gameplay(0).isOn());
    EXPECT_EQ(Form().feedbackInputField->text(), "more waves");
    EXPECT_TRUE(world.engine.console().Contains("Loaded feedback: more waves"));
}

TEST_F(FeedbackForm, SubmitSendsTheAnswersAndConfirmsThreeSecondsAfterTheAnswer) {
    world.Answer({200, R"({"success":true,"message":"Thanks"})"});
    Load();
    // These toggles have no group: the first one that is on is the answer.
    Visual(0).SetIsOn(false);
    // Toggle 0 starts on and would win as the first one on, so it had to be turned off first.
    // Position 1 is then sent as 2, and gameplay position 2 as 3.
    Visual(1).SetIsOn(true);
    Gameplay(0).SetIsOn(false);
    Gameplay(2).SetIsOn(true);
    Form().feedbackInputField->SetText("nice");
    // Drops the lines logged by the toggles above, so the list below holds only what the submit
    // logs.
    world.engine.console().ClearLines();
    Form().OnSubmitButtonClicked();
    UntilAnswered();
    const std::string body = R"({"wallet_address":")" + wallet +
                             R"(","game_name":"Keepvale: Tower Defense","gameplay":3,)"
                             R"("visual_apperance":2,"feedback":"nice"})";
    // The submit stores both answers and the text before it sends. The payload line precedes
    // "Feedback submitted", so the request is prepared within the click itself, with no frame in
    // between.
    BackendTest::ExpectLines(
        Lines(), {"[info] Saved VisualToggleSelected as index: 2",
                  "[info] Saved GameplayToggleSelected as index: 3", "[info] Feedback saved: nice",
                  "[info] Sending data to server with wallet address: " + wallet,
                  "[info] Sending JSON Payload: " + body,
                  "[info] Feedback submitted and toggles saved.", "[info] Feedback loading",
                  R"([info] Response Text: {"success":true,"message":"Thanks"})"});
    ASSERT_EQ(world.Requests().size(), 1u);
    EXPECT_EQ(world.Requests()[0].body, body);
    // The scene builder never sets this field, so the form has to obtain the service on its own.
    EXPECT_NE(Form().feedbackAPIService.get(), nullptr);

    EXPECT_TRUE(Shown("Loading"));
    EXPECT_FALSE(Shown("Confirm"));
    // Raises the cap on a frame's time step so that one-second frames count in full. The frames
    // add up to 2.9 s with the loading screen still up, and to 3.1 s after the switch.
    world.engine.time().maximumDeltaTime = 1;
    world.engine.Tick(1.0f);
    world.engine.Tick(1.0f);
    world.engine.Tick(0.9f);
    EXPECT_TRUE(Shown("Loading"));
    world.engine.Tick(0.2f);
    EXPECT_FALSE(Shown("Loading"));
    EXPECT_TRUE(Shown("Confirm"));
    EXPECT_FALSE(Shown("Fail"));
}

TEST_F(FeedbackForm, RefusedUndeliveredOrUnreadableFeedbackShowsTheFailScreen) {
    struct Case {
        const char* name;
        // For the empty and the non-JSON answer the feedback service never calls back, yet the
        // form must still leave the loading screen and show the failure.
        BackendTest::ServerAnswer answer;
    } cases[] = {{"success false", {200, R"({"success":false,"message":"No"})"}},
                 {"HTTP 500", {500, "{}"}},
                 {"connection refused", {0, ""}},
                 {"empty answer", {200, ""}},
                 {"answer that is not JSON", {200, "<html>ok</html>"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.Answer(c.answer);
        Load();
        world.engine.console().ClearLines();
        Form().OnSubmitButtonClicked();
        UntilAnswered();
        EXPECT_TRUE(Shown("Loading"));
        EXPECT_FALSE(Shown("Fail"));
        world.engine.time().maximumDeltaTime = 1;
        world.engine.Tick(1.0f);
        world.engine.Tick(1.0f);
        world.engine.Tick(1.1f);
        EXPECT_FALSE(Shown("Loading"));
        EXPECT_TRUE(Shown("Fail"));
        EXPECT_FALSE(Shown("Confirm"));
    }
}

TEST_F(FeedbackForm, GroupWithNoToggleOnSendsTheLastStoredAnswer) {
    world.Answer({200, R"({"success":true,"message":""})"});
    Load();
    Gameplay(0).SetIsOn(false);  // nothing on in the gameplay group; nothing stored yet
    Form().OnSubmitButtonClicked();
    UntilAnswered();
    ASSERT_EQ(world.Requests().size(), 1u);
    // With nothing stored, the number sent is 1, the same default that turns on the first toggle
    // on a first run.
    EXPECT_NE(world.Requests()[0].body.find(R"("gameplay":1,)"), std::string::npos);

    Settings().SetInt("GameplayToggleSelected", 3);
    Load();
    // Load turned on toggle 2 for the stored 3. Turning toggles off stores nothing, so the 3 is
    // still there for the submit to fall back on.
    for (int i = 0; i < 3; ++i) Gameplay(i).SetIsOn(false);
    Visual(0).SetIsOn(true);
    // This stores 3 for the visual group, but the submit sends 1: the toggles that are on decide,
    // and the stored number counts only when none is.
    Visual(2).SetIsOn(true);  // several on: the first one counts
    world.engine.console().ClearLines();
    Form().OnSubmitButtonClicked();
    UntilAnswered();
    ASSERT_EQ(world.Requests().size(), 2u);
    EXPECT_NE(world.Requests()[1].body.find(R"("gameplay":3,"visual_apperance":1,)"),
              std::string::npos)
        << world.Requests()[1].body;
}

// A stored answer outside the group's positions turns every toggle of the group off; a
// submit then stores nothing for it and sends the stored number unchanged.
TEST_F(FeedbackForm, StoredAnswerOutsideTheGroupLeavesEveryToggleOff) {
    world.Answer({200, R"({"success":true,"message":""})"});
    // Valid answers are 1 to 3, so these are the values just below and just above the range and a
    // negative one.
    for (int stored : {0, 4, -2}) {
        SCOPED_TRACE(stored);
        Settings().SetInt("VisualToggleSelected", stored);
        Load();
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(Visual(i).isOn());
        world.engine.console().ClearLines();
        Form().OnSubmitButtonClicked();
        EXPECT_FALSE(world.engine.console().Contains("Saved VisualToggleSelected as index: "));
        EXPECT_EQ(Settings().GetInt("VisualToggleSelected"), stored);
        UntilAnswered();
        // The commas on both sides make the whole number match, so a 4 is not found inside a
        // longer number.
        EXPECT_NE(world.Requests().back().body.find(
                      ",\"visual_apperance\":" + std::to_string(stored) + ","),
                  std::string::npos)
            << world.Requests().back().body;
    }
}

TEST_F(FeedbackForm, WithoutAWalletTheAddressIsEmpty) {
    for (bool holder : {true, false}) {
        SCOPED_TRACE(holder ? "holder without wallet" : "no holder");
        // Set before Load, because the scene builder decides from these whether to create the
        // holder and give it a wallet.
        withWallet = holder;
        wallet.clear();
        world.Answer({200, R"({"success":true,"message":""})"});
        Load();
        world.engine.console().ClearLines();
        Form().OnSubmitButtonClicked();
        EXPECT_TRUE(
            world.engine.console().Contains("Sending data to server with wallet address: "));
        UntilAnswered();
        // The console check above would also match a line with an address after the colon; this
        // one proves that the address sent is empty.
        EXPECT_TRUE(world.Requests().back().body.starts_with(R"({"wallet_address":"",)"));
    }
}

}  // namespace
