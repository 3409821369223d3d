// The game session: game over, pause and resume, restart and return to the menu, and the score
// upload against the embedded cloud services.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/ui/controls.h"
#include "game/frame/wallet_manager.h"
#include "game/leaderboards/leaderboard_uploader.h"
#include "game/platform/cloud.h"
#include "game_scene_fixture.h"
#include "services/cloud/blocking.h"
#include "services/cloud/embedded_cloud_services.h"

using namespace Engine;
namespace Cloud = Services::Cloud;

namespace {

// A wrong path or an object without a button throws with the path as its message, so the test
// fails with a readable reason instead of dereferencing null.
Button& ButtonAt(GameSceneTest&, Engine::Engine& e, const char* path) {
    SceneObject* o = e.FindPath(path);
    if (!o || !o->GetComponent<Button>()) throw std::runtime_error(path);
    return *o->GetComponent<Button>();
}

TEST_F(GameSceneTest, GameOverStopsTimeAndShowsItsScreen) {
    SceneObject& over = At("Canvas_Game Over");
    EXPECT_FALSE(over.activeSelf()) << "hidden at start";
    Run(5.0f);  // the first enemy is walking
    SceneObject* enemy = engine.FindWithTag("Enemy");
    // The freeze check below needs a living enemy, so the test stops here if none has appeared
    // within the five seconds.
    ASSERT_NE(enemy, nullptr);
    // Losing three lives at once ends the game; the tests below use the same call to reach the
    // game over screen.
    Health().DecreaseLives(3);
    EXPECT_TRUE(Game().isGameOver);
    EXPECT_FLOAT_EQ(engine.time().timeScale, 0);
    EXPECT_TRUE(over.activeSelf());
    // The submit button must be visible through its whole parent chain, not just switched on
    // itself.
    EXPECT_TRUE(At("Canvas_Game Over/Button_BacktoMM").activeInHierarchy());
    Vector3 at = enemy->transform().position();
    Run(3.0f);
    EXPECT_EQ(enemy->transform().position(), at) << "enemies freeze";
    // With the game over, the request for the next wave must be ignored: its control stays hidden
    // and the wave index stays at 0.
    Game().StartNextWave();
    EXPECT_FALSE(At("Canvas_AdvanceWave").activeSelf());
    EXPECT_EQ(One<WaveSpawner>().currentWaveIndex, 0);
}

TEST_F(GameSceneTest, AfterGameOverTheNextWaveControlChangesNothing) {
    WaveSpawner& waves = One<WaveSpawner>();
    // Replaced before the first countdown ends, so the spawner runs this empty wave and clears it
    // with nothing to kill.
    waves.predefinedWaves = {std::make_shared<const WaveSO>()};  // a first wave of no enemies
    Run(4.5f);
    // Both preconditions matter: the spawner must be idle and the control showing, or the checks
    // after StartNextWave would pass without proving that the call was ignored.
    ASSERT_FALSE(waves.isSpawning) << "the first wave is cleared";
    ASSERT_TRUE(At("Canvas_AdvanceWave").activeSelf());
    Health().DecreaseLives(3);
    Game().StartNextWave();
    EXPECT_FALSE(waves.isSpawning) << "no countdown starts";
    EXPECT_TRUE(At("Canvas_AdvanceWave").activeSelf()) << "the control stays as it was";
    // The 1 comes from clearing the first wave; the ignored call must not move it further.
    EXPECT_EQ(waves.currentWaveIndex, 1);
}

TEST_F(GameSceneTest, ASecondGameManagerStaysAliveButUnregistered) {
    GameManager& first = Game();
    // Held through a Ref so that the object's destruction can be observed: the Ref tests false
    // once its object is gone, where a plain reference would dangle.
    Ref<SceneObject> second(engine.CreateObject("SecondGameManager"));
    second->AddComponent<GameManager>();
    Frame();
    Frame();
    EXPECT_TRUE(second) << "not destroyed";
    EXPECT_EQ(GameManager::Instance(), &first);
}

TEST_F(GameSceneTest, PauseAndResumeControlsSetTheTimeScale) {
    ButtonAt(*this, engine, "Canvas_Game/Button_Pause").Click();
    EXPECT_FLOAT_EQ(engine.time().timeScale, 0);
    auto* countdown = At("Canvas_Game/WaveCounterPanel/CountdownText").GetComponent<Text>();
    // Three seconds of frames would use up the whole countdown if it ran on real time. After
    // resuming, 1.2 s takes it from 3 to 2, so it carries on from where it stood.
    Run(3.0f);
    EXPECT_EQ(countdown->text, "3") << "the countdown stands still";
    ButtonAt(*this, engine, "Canvas_Game/Button_Resume").Click();
    EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
    Run(1.2f);
    EXPECT_EQ(countdown->text, "2");
}

TEST_F(GameSceneTest, RestartLoadsAFreshGameAndMenuLeaves) {
    // A score other than zero makes the reset after the restart visible.
    Game().AddScore(50);
    Health().DecreaseLives(3);
    // The uploader's address is kept to prove that the same instance, not a replacement, is
    // registered after the load. The powerup manager is held by Ref, which shows directly whether
    // its object survived.
    LeaderboardUploader* uploader = LeaderboardUploader::Instance();
    ASSERT_NE(uploader, nullptr);
    ASSERT_NE(PowerupEventManager::Instance(), nullptr);
    Ref<SceneObject> events(PowerupEventManager::Instance()->gameObject());
    ButtonAt(*this, engine, "Canvas_Game Over/Button_Restart").Click();
    // Checked before any frame runs: the button itself must restore the time scale that game over
    // set to 0, or the new scene would start frozen.
    EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
    Frame();
    Frame();
    EXPECT_EQ(Game().score, 0);
    EXPECT_FALSE(Game().isGameOver);
    EXPECT_EQ(LeaderboardUploader::Instance(), uploader) << "the kept uploader stays registered";
    // The scene is loaded a second time while the kept objects live on, so a count of one shows
    // that no duplicates remain beside them.
    EXPECT_EQ(engine.FindObjectsOfType<LeaderboardUploader>().size(), 1u);
    EXPECT_EQ(engine.FindObjectsOfType<PowerupEventManager>().size(), 1u);
    EXPECT_TRUE(events) << "the powerup manager is kept across loads";
    EXPECT_TRUE(One<WaveSpawner>().isSpawning) << "its countdown runs";

    Health().DecreaseLives(3);
    // Kept across loads, the game object leaves the menu only by its own destruction.
    engine.DontDestroyOnLoad(Game().gameObject());
    ButtonAt(*this, engine, "Canvas_Game Over/Button_MainMenu").Click();
    Frame();
    Frame();
    EXPECT_NE(engine.Find("MenuRoot"), nullptr);
    // The game object was marked to survive loads just above, so finding none means that the way
    // to the menu destroys it explicitly.
    EXPECT_EQ(engine.FindObjectOfType<GameManager>(), nullptr);
    EXPECT_FLOAT_EQ(engine.time().timeScale, 1);
}

TEST_F(GameSceneTest, SubmitWithoutAWalletSendsNothing) {
    Health().DecreaseLives(3);
    ButtonAt(*this, engine, "Canvas_Game Over/Button_BacktoMM").Click();
    // No wallet exists in this scene, so name and ID are both logged as empty text before the
    // warning.
    EXPECT_TRUE(engine.console().Contains(LogLevel::Info, "WalletManager - Name: , ID: "));
    EXPECT_TRUE(
        engine.console().Contains(LogLevel::Warning, "Player name or wallet ID is missing."));
}

// The scene with the embedded cloud services installed and a player signed in.
class ScoreUploadTest : public GameSceneTest {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kv_game_XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string itself, so it needs the writable
        // buffer, and it returns null on failure. Each test gets a folder of its own, so no scores
        // carry over.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        folder = tmpl;
        Cloud::EmbeddedCloudOptions o;
        o.folder = folder;
        cloud = std::make_shared<Cloud::EmbeddedCloudServices>(o);
        // The services are installed before the base fixture sets up the scene, so whatever looks
        // for them while the scene starts already finds them.
        Game::Platform::InstallCloud(engine, cloud);
        GameSceneTest::SetUp();
        auto signedIn = Cloud::RunBlocking<Cloud::PlayerInfo>(
            *cloud, [&](auto done) { cloud->SignInAnonymously(done); });
        // A fatal failure in SetUp keeps the test body from running, so no upload test starts
        // without a signed-in player.
        ASSERT_TRUE(signedIn.Ok());
    }
    void TearDown() override {
        cloud.reset();
        std::filesystem::remove_all(folder);
    }
    // Frames until `flag` is set (the upload runs on the service's worker).
    void Until(const bool& flag) {
        // The limit is 20 s of real time, because game time may be standing still after game over.
        // A lost upload then ends in a failed check instead of a hang; the caller has to test the
        // flag afterwards.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!flag && std::chrono::steady_clock::now() < end) {
            Frame();
            // A short pause gives the worker time to finish and keeps this loop from spinning at
            // full load.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string folder;
    std::shared_ptr<Cloud::EmbeddedCloudServices> cloud;
};

TEST_F(ScoreUploadTest, SubmitSendsTheScoreWithItsMetadataAfterGameOver) {
    Health().DecreaseLives(3);  // time stands still; the upload still completes
    bool ok = false;
    std::string failed;
    LeaderboardUploader::Instance()->SubmitScore(
        120, "alice", "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY", [&] { ok = true; },
        [&](const std::string& m) { failed = m; });
    Until(ok);
    ASSERT_TRUE(ok) << failed;
    // Only the uploader logs here, as it is called directly. A submit through the button logs the
    // line twice, once more from the game.
    EXPECT_EQ(Count("Score submitted successfully!"), 1);
    auto page = Cloud::RunBlocking<Cloud::ScoresPage>(*cloud, [&](auto done) {
        cloud->GetScores("Highscore", {0, 100, true}, done);
    });
    ASSERT_TRUE(page.Ok());
    ASSERT_EQ(page.Value().results.size(), 1u);
    EXPECT_DOUBLE_EQ(page.Value().results[0].score, 120.0);
    // Compared as exact text, so the order of the keys and the absence of spaces are part of what
    // is checked.
    EXPECT_EQ(
        page.Value().results[0].metadata,
        R"({"PlayerName":"alice","WalletID":"5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY"})");
}

TEST_F(ScoreUploadTest, FailuresAndThrowingSuccessCallbacksReachOnFailure) {
    cloud->SetReachable(false);
    bool failedFlag = false;
    std::string message;
    // No success callback is given, which the uploader must accept.
    LeaderboardUploader::Instance()->SubmitScore(5, "a", "b", nullptr, [&](const std::string& m) {
        message = m;
        failedFlag = true;
    });
    Until(failedFlag);
    ASSERT_TRUE(failedFlag);
    // The logged line must carry the same message that the failure callback received.
    EXPECT_EQ(Count("Failed to submit score: " + message), 1);

    cloud->SetReachable(true);
    // The flag must be cleared before the second submit, or the wait would end at once on the
    // first failure.
    failedFlag = false;
    LeaderboardUploader::Instance()->SubmitScore(
        5, "a", "b", [] { throw std::runtime_error("listener broke"); },
        [&](const std::string& m) {
            message = m;
            failedFlag = true;
        });
    Until(failedFlag);
    // This upload succeeds and it is the success listener that throws. Its text arrives through
    // the failure callback, so one submit can log both the success line and a failure line, as the
    // two counts below show.
    EXPECT_EQ(message, "listener broke");
    EXPECT_EQ(Count("Score submitted successfully!"), 1);
    EXPECT_EQ(Count("Failed to submit score: listener broke"), 1);
}

constexpr const char* kAddress = "5GrwvaEF5zXb26Fz9rcQpDWS57CtERHpNehXCPcNoHGKutQY";

// The tests create the wallet before game over, because the screen shows the name and address it
// finds at that moment.
void SetIdentity(Engine::Engine& e, const char* name, const char* address) {
    auto& w = e.CreateObject("WalletManager").AddComponent<WalletManager>();
    w.SetWalletName(name);
    w.SetWallet(address);
}

TEST_F(ScoreUploadTest, GameOverShowsTheWalletAndSubmitSendsTheScoreWithItsMetadata) {
    SetIdentity(engine, "alice", kAddress);
    Game().AddScore(30);
    Health().DecreaseLives(3);
    // No frame runs between the lost lives and these checks, so the texts must be filled in as
    // part of ending the game.
    EXPECT_EQ(At("Canvas_Game Over/PlayerNameText").GetComponent<Text>()->text, "alice");
    EXPECT_EQ(At("Canvas_Game Over/WalletIdText").GetComponent<Text>()->text, kAddress);
    EXPECT_EQ(At("Canvas_Game Over/FinalScoreText").GetComponent<Text>()->text, "30");

    Button& submit = ButtonAt(*this, engine, "Canvas_Game Over/Button_BacktoMM");
    submit.Click();
    EXPECT_TRUE(engine.console().Contains(
        LogLevel::Info, std::string("WalletManager - Name: alice, ID: ") + kAddress));
    bool twice = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop waits for two lines, as one press logs success from both the uploader and the game.
    // It stops at the first frame that shows both, or after 20 s.
    while (!twice && std::chrono::steady_clock::now() < end) {
        Frame();
        twice = Count("Score submitted successfully!") >= 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Count("Score submitted successfully!"), 2) << "the uploader's line and the game's";
    auto page = Cloud::RunBlocking<Cloud::ScoresPage>(*cloud, [&](auto done) {
        cloud->GetScores("Highscore", {0, 100, true}, done);
    });
    ASSERT_TRUE(page.Ok());
    ASSERT_EQ(page.Value().results.size(), 1u);
    EXPECT_DOUBLE_EQ(page.Value().results[0].score, 30.0);
    // Only the address is spliced in; the raw string ends just after the quote that opens the
    // value, and the last piece closes the quote and the object.
    EXPECT_EQ(page.Value().results[0].metadata,
              std::string(R"({"PlayerName":"alice","WalletID":")") + kAddress + "\"}");
    EXPECT_TRUE(submit.gameObject().activeInHierarchy()) << "the control stays for another press";
}

TEST_F(ScoreUploadTest, SubmitWithoutTheWalletNameOrAddressSendsNothing) {
    auto& wallet = engine.CreateObject("WalletManager").AddComponent<WalletManager>();
    Game().AddScore(7);
    Health().DecreaseLives(3);
    // Neither value set yet: both read as empty text.
    EXPECT_EQ(At("Canvas_Game Over/PlayerNameText").GetComponent<Text>()->text, "");
    EXPECT_EQ(At("Canvas_Game Over/WalletIdText").GetComponent<Text>()->text, "");
    Button& submit = ButtonAt(*this, engine, "Canvas_Game Over/Button_BacktoMM");
    submit.Click();
    EXPECT_EQ(Count("WalletManager - Name: , ID: "), 1);
    const struct {
        const char* name;
        const char* address;
    } cases[] = {{"alice", ""}, {"", kAddress}};
    // The wallet is changed after game over and the button pressed again without a restart, so
    // each press must read the current values rather than those shown on the screen. A missing
    // name and a missing address are each enough to refuse.
    for (const auto& c : cases) {
        wallet.SetWalletName(c.name);
        wallet.SetWallet(c.address);
        submit.Click();
    }
    // One refusal from the first press with both values empty, plus one for each of the two
    // half-filled identities.
    EXPECT_EQ(Count("Player name or wallet ID is missing."), 3);
    // A full identity then sends once; the service keeps the order of its calls.
    wallet.SetWalletName("alice");
    wallet.SetWallet(kAddress);
    submit.Click();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Count("Score submitted successfully!") < 2 && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Count("Score submitted successfully!"), 2);
    auto page = Cloud::RunBlocking<Cloud::ScoresPage>(*cloud, [&](auto done) {
        cloud->GetScores("Highscore", {0, 100, true}, done);
    });
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(page.Value().results.size(), 1u) << "only the full identity was sent";
}

TEST_F(ScoreUploadTest, SubmitAfterARestartUsesTheUploaderKeptFromTheFirstLoad) {
    SetIdentity(engine, "bob", kAddress);
    // The wallet was created before this load and is not set again, so the submit below works only
    // if the wallet outlives the scene change along with the uploader.
    engine.LoadScene("GameScene");
    Frame();
    Frame();
    Health().DecreaseLives(3);
    ButtonAt(*this, engine, "Canvas_Game Over/Button_BacktoMM").Click();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two lines are needed again, the uploader's and the game's. The second shows that the new
    // game still gets its answer from an uploader made by the first load.
    while (Count("Score submitted successfully!") < 2 && std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Count("Score submitted successfully!"), 2);
}

}  // namespace

namespace {

// Frames until `line` has been logged `n` times (the upload runs on the service's worker).
void UntilLogged(Engine::Engine& e, const std::string& line, int n) {
    // Giving up after 20 s raises no failure here, so callers must check the count themselves
    // afterwards.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (e.console().Count(line) < n && std::chrono::steady_clock::now() < end) {
        e.Tick(0.02f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(ScoreUploadTest, EachSubmitSendsAgainAndAFailureIsLoggedByUploaderAndGame) {
    SetIdentity(engine, "carol", kAddress);
    Game().AddScore(40);
    Health().DecreaseLives(3);
    Button& submit = ButtonAt(*this, engine, "Canvas_Game Over/Button_BacktoMM");
    submit.Click();
    // The second press comes before the first upload has been waited for, so a submit still under
    // way must not block another.
    submit.Click();
    // Both uploads are finished before the service is made unreachable below; otherwise one of
    // them could fail and upset both counts.
    UntilLogged(engine, "Score submitted successfully!", 4);
    EXPECT_EQ(Count("Score submitted successfully!"), 4) << "two sends, each logged twice";
    EXPECT_EQ(Count(std::string("WalletManager - Name: carol, ID: ") + kAddress), 2);

    cloud->SetReachable(false);
    submit.Click();
    int failures = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (failures < 2 && std::chrono::steady_clock::now() < end) {
        Frame();
        // Every pass scans the whole log from the start, so the count must begin again at zero or
        // old lines would be added twice. Lines are matched by their beginning, since the message
        // after it is the service's own.
        failures = 0;
        for (const auto& l : engine.console().Lines())
            if (l.level == LogLevel::Error && l.text.rfind("Failed to submit score: ", 0) == 0)
                ++failures;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(failures, 2) << "the uploader's line and the game's, with the same message";
    EXPECT_TRUE(submit.gameObject().activeInHierarchy());
}

}  // namespace

namespace {

// The GameManager here is added with none of its references set, so after the first tick it must
// have found the three objects by name.
TEST(GameManagerBareTest, UnsetScreenObjectsAreFoundByTheirNamesAndHiddenAtStart) {
    Engine::Engine engine(1);
    engine.RegisterScene("Bare", [](Engine::Engine& e) {
        SceneObject& over = e.CreateObject("Canvas_Game Over");
        // The submit button is a child of the game over canvas, as its path in the table shows, so
        // the lookup has to reach below the top level.
        e.CreateObject("Button_BacktoMM", &over);
        e.CreateObject("Canvas_AdvanceWave");
        e.CreateObject("Session").AddComponent<GameManager>();
    });
    engine.LoadScene("Bare");
    engine.Tick(0.02f);
    GameManager& gm = *GameManager::Instance();
    const struct {
        const char* path;
        // Held by reference, so both loops read the manager's current field and not a copy taken
        // when the table was built.
        const Ref<SceneObject>& field;
        bool shownAtGameOver;
    } cases[] = {
        {"Canvas_Game Over", gm.gameOverUI, true},
        {"Canvas_Game Over/Button_BacktoMM", gm.submitScoreButton, true},
        {"Canvas_AdvanceWave", gm.nextWaveButton, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.field) << c.path;
        EXPECT_EQ(c.field.get(), engine.FindPath(c.path)) << c.path;
        // This checks each object's own switch. The submit button must be off itself, not merely
        // out of sight beneath its hidden canvas.
        EXPECT_FALSE(c.field->activeSelf()) << c.path << ": hidden at start";
    }
    gm.GameOver();
    // Game over shows the canvas and its submit button but leaves the next wave control hidden.
    for (const auto& c : cases) EXPECT_EQ(c.field->activeSelf(), c.shownAtGameOver) << c.path;
}

}  // namespace
