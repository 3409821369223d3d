// What a player hears, scene by scene: the game's own scenes, driven as a player drives them,
// with the recording audio device listening. Each sound must come at its moment: a button's
// click inside the click, a shot in the frame its bullet appears, an explosion at the death.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/render/render.h"
#include "engine/ui/controls.h"
#include "game/frame/audio_manager.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/tower_control.h"
#include "game/gameplay/waves.h"
#include "game/platform/audio.h"
#include "game/platform/install.h"
#include "scenes/game_scene.h"
#include "scenes/registry.h"
#include "scenes/sounds.h"

namespace {

using Names = std::vector<std::string>;

// The recording device's plays since the last call, by sound name.
class Ear {
public:
    Names Heard() {
        Names out;
        const Engine::NullAudioDevice& device = *Game::Platform::NullAudio();
        for (; seen_ < device.PlaysMade(); ++seen_) {
            const Engine::NullAudioDevice::PlayRecord* play = device.PlayAt(seen_);
            EXPECT_NE(play, nullptr) << "more plays in one step than the device keeps";
            out.push_back(play ? play->clipName : "?");
        }
        return out;
    }
    const Engine::NullAudioDevice::PlayRecord& Last() const {
        return *Game::Platform::NullAudio()->LastPlay();
    }

private:
    std::uint64_t seen_ = 0;
};

Engine::Button& ButtonAt(Engine::Engine& engine, const std::string& path) {
    Engine::SceneObject* o = engine.FindPath(path);
    if (!o || !o->GetComponent<Engine::Button>()) throw std::runtime_error("no button " + path);
    return *o->GetComponent<Engine::Button>();
}

// ---------------------------------------------------------------- the game scene

class GameHeard : public ::testing::Test {
protected:
    Engine::Engine engine{2027};
    Ear ear;

    void SetUp() override {
        Game::Platform::InstallAudio(engine, nullptr);
        SetGameDataDirectory(engine, std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay");
        Scenes::RegisterAll(engine);
        engine.LoadScene("GameScene");
        Frame();
        ASSERT_TRUE(GetGameSceneAssets(engine).loadError.empty());
        engine.FindObjectOfType<WaveSpawner>()->StopAllRoutines();  // enemies only as placed
        ear.Heard();
    }
    void Frame() { engine.Tick(0.02f); }
    double Now() const { return engine.time().time; }
    Engine::SceneObject& Spawn(const Engine::TemplateRef& t, Engine::Vector3 at) {
        return engine.Instantiate(*t, at, Engine::Quaternion::identity());
    }
    Names Click(const std::string& path) {
        EXPECT_TRUE(ButtonAt(engine, path).Click()) << path;
        return ear.Heard();
    }
};

struct Heard {
    double time;
    std::string name;
};

// Sign changes per second over [from, to) of a clip, as fractions of its length.
double CrossingRate(const Engine::AudioClip& c, double from, double to) {
    const auto a = static_cast<std::size_t>(from * static_cast<double>(c.samples.size()));
    const auto b = static_cast<std::size_t>(to * static_cast<double>(c.samples.size()));
    int n = 0;
    for (std::size_t i = a + 1; i < b; ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return n / (static_cast<double>(b - a) / c.sampleRate);
}
double Loudness(const Engine::AudioClip& c, double from, double to) {
    const auto a = static_cast<std::size_t>(from * static_cast<double>(c.samples.size()));
    const auto b = static_cast<std::size_t>(to * static_cast<double>(c.samples.size()));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(c.samples[i]) * c.samples[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

TEST_F(GameHeard, EachNamedSoundHasTheShapeOfItsEffect) {
    enum Pitch { Falls, Rises, Any };
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
        Pitch pitch;
    } cases[] = {
        {"Fire", 0.08, 0.2, Falls},        // a quick downward sweep
        {"Gunfire", 0.1, 0.3, Falls},      // another, lower and rougher
        {"Footstep", 0.04, 0.12, Any},     // a short thump
        {"Explosion", 0.6, 1.5, Any},      // a long burst
        {"ButtonClick", 0.01, 0.05, Any},  // a tick
        {"MenuOpen", 0.15, 0.3, Rises},    // a rising chime
    };
    const auto& sounds = AudioManager::Instance()->sounds;
    ASSERT_EQ(sounds.size(), std::size(cases));
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_EQ(sounds[i].name, c.name);
        const Engine::AudioClip& clip = *sounds[i].clip;
        EXPECT_EQ(clip.name, c.name);
        EXPECT_GE(clip.lengthSeconds, c.minSeconds) << c.name;
        EXPECT_LE(clip.lengthSeconds, c.maxSeconds) << c.name;
        EXPECT_EQ(sounds[i].mixerGroup, Game::Platform::Mixer().FindGroup("SFX")) << c.name;
        EXPECT_LT(Loudness(clip, 0.75, 1), Loudness(clip, 0, 0.25) / 2) << c.name << " fades";
        const double head = CrossingRate(clip, 0, 0.2), tail = CrossingRate(clip, 0.8, 1);
        if (c.pitch == Falls) {
            EXPECT_GT(head, 2 * tail) << c.name;
        }
        if (c.pitch == Rises) {
            EXPECT_LT(1.5 * head, tail) << c.name;
        }
    }
}

TEST_F(GameHeard, ARangedEnemyIsHeardWalkingShootingAtEachShotAndDyingOnce) {
    Engine::SceneObject& enemy = Spawn(GetGameSceneAssets(engine).rangedEnemy, {0, 0, 8});
    const double spawned = Now();
    std::vector<Heard> heard;
    std::vector<Engine::Ref<Engine::SceneObject>> bullets;
    std::vector<double> bulletTimes;
    auto listen = [&] {
        for (const std::string& n : ear.Heard()) heard.push_back({Now(), n});
        for (Engine::SceneObject* b : engine.FindGameObjectsWithTag("EnemyProjectile")) {
            bool known = false;
            for (const auto& r : bullets) known = known || r.get() == b;
            if (!known) {
                bullets.emplace_back(b);
                bulletTimes.push_back(Now());
            }
        }
    };
    for (int i = 0; i < 1500 && bullets.empty(); ++i) {
        Frame();
        listen();
    }
    ASSERT_FALSE(bullets.empty()) << "the enemy arrives and shoots";
    const double arrived = Now();

    // On the way: steps only, two per stride of a second.
    int steps = 0;
    for (const Heard& h : heard)
        if (h.time < arrived) {
            EXPECT_EQ(h.name, "Footstep") << "at " << h.time;
            ++steps;
        }
    EXPECT_NEAR(steps, 2 * (arrived - spawned), 2.0);

    // At the player: every shot is heard in the frame its bullet appears, and the enemy,
    // standing, takes no more steps.
    for (int i = 0; i < 200; ++i) {  // 4 s: more shots at the fire cooldown
        Frame();
        listen();
    }
    std::vector<double> shotTimes;
    for (const Heard& h : heard) {
        if (h.name == "Gunfire") shotTimes.push_back(h.time);
        if (h.time > arrived) {
            EXPECT_NE(h.name, "Footstep") << "at " << h.time;
        }
    }
    EXPECT_GE(bulletTimes.size(), 3u);
    EXPECT_EQ(shotTimes, bulletTimes);

    // Death: one explosion, inside the blow; a dead enemy is silent afterwards.
    auto& health = *enemy.GetComponent<EnemyHealth>();
    health.TakeDamage(health.maxHealth);
    EXPECT_EQ(ear.Heard(), Names{"Explosion"});
    health.TakeDamage(1);
    for (int i = 0; i < 150; ++i) Frame();
    EXPECT_EQ(ear.Heard(), Names{}) << "no repeat, no shot, no step after death";
}

TEST_F(GameHeard, ACrowdsStepsKeepAPaceInsteadOfDroning) {
    // Twelve walkers, one every 0.1 s, so that their strides are out of step: together they
    // would take 24 steps a second.
    std::vector<double> steps;
    for (int i = 0; i < 150; ++i) {  // 3 s, all of them still walking
        if (i % 5 == 0 && i < 60)
            Spawn(GetGameSceneAssets(engine).meleeEnemy, {-11.0f + 2.0f * (i / 5), 0, 8});
        Frame();
        for (const std::string& n : ear.Heard()) {
            EXPECT_EQ(n, "Footstep");
            steps.push_back(Now());
        }
    }
    ASSERT_GE(steps.size(), 8u) << "a steady rhythm, not silence";
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i] - steps[i - 1], Scenes::GameplaySoundCues::kFootstepGapSeconds - 1e-3)
            << "steps " << i - 1 << " and " << i;
}

TEST_F(GameHeard, TheTurretsShotsAndEveryButtonAlsoAfterARestart) {
    EXPECT_EQ(Click("Canvas_Game/Button_Pause"), Names{"ButtonClick"});
    EXPECT_EQ(Click("Canvas_Game/Button_Resume"), Names{"ButtonClick"});

    // A finger on the field: the turret fires at once, and each shot is heard.
    auto* tower = engine.FindObjectOfType<TowerControl>();
    Engine::Vector3 ahead = tower->turretHead->transform().position() + Engine::Vector3{0, 0, 10};
    Engine::Vector3 s = Engine::Camera::main()->WorldToScreenPoint(ahead);
    Engine::TouchInput::Of(engine).Feed({0, {s.x, s.y}, Engine::TouchPhase::Began});
    Frame();
    EXPECT_EQ(ear.Heard(), Names{"Fire"});
    Engine::TouchInput::Of(engine).Feed({0, {s.x, s.y}, Engine::TouchPhase::Ended});
    for (int i = 0; i < 50; ++i) Frame();
    ear.Heard();

    engine.FindObjectOfType<PlayerHealth>()->DecreaseLives(3);  // game over
    Frame();
    EXPECT_EQ(Click("Canvas_Game Over/Button_Restart"), Names{"ButtonClick"});
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(Click("Canvas_Game/Button_Pause"), Names{"ButtonClick"}) << "the new game's buttons";
}

// ---------------------------------------------------------------- the menus

class MenuHeard : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<Engine::Engine> engine;
    Ear ear;

    void SetUp() override {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() /
              ("kv_sounds_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        engine = std::make_unique<Engine::Engine>(7u);
        engine->console().SetCapture(true);
        Game::Platform::InstallPlatform(
            *engine, Engine::AppPaths(dir, std::filesystem::path(KV_SOURCE_DIR) / "data"));
        Game::Platform::InstallAudio(*engine, nullptr);
        Scenes::RegisterAll(*engine);
    }
    void TearDown() override {
        if (engine) engine->RunQuitHooks();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Frames paced to the wall clock (the cloud answers from its own thread) until `done`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine->Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Shows(const std::string& path) {
        Engine::SceneObject* o = engine->FindPath(path);
        return o && o->activeInHierarchy();
    }

    struct Step {
        std::string click;
        Names heard;  // inside the click, in this order; nothing else until the next step
    };
    void Visit(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            EXPECT_EQ(ear.Heard(), Names{}) << "before " << s.click;
            ASSERT_TRUE(ButtonAt(*engine, s.click).Click()) << s.click;
            EXPECT_EQ(ear.Heard(), s.heard) << s.click;
            for (int i = 0; i < 5; ++i) engine->Tick(1.0f / 60.0f);
        }
    }
};

TEST_F(MenuHeard, AVisitFromTheWalletHubThroughTheMenuToAGameClicksAndOpensPanels) {
    const Names click{"ButtonClick"};
    const Names opens{"ButtonClick", "MenuOpen"};

    engine->LoadScene("Splash");
    ASSERT_TRUE(RunUntil([&] { return Shows("Canvas/Hub/MainButtons/CreateWalletButton"); }));
    ear.Heard();
    Visit({
        {"Canvas/Hub/MainButtons/CreateWalletButton", opens},
        {"Canvas/CreateWalletScreen/MnemonicScreen/BackButton", click},
        {"Canvas/Hub/MainButtons/ImportWalletButton", opens},
        {"Canvas/ImportScreen/ImportWalletPanel/BackButton", click},
        {"Canvas/Hub/MainButtons/DashboardButton", opens},
        {"Canvas/DashboardPanel/BackButton", click},
    });
    // Choosing a stored wallet opens the login panel; the "select" line opens nothing. (No
    // wallet is stored here, so the list is filled by hand and only the sound binding acts.)
    auto& wallets =
        *engine->FindPath("Canvas/Hub/WalletDropdown")->GetComponent<Engine::Dropdown>();
    wallets.AddOptions({"Select Wallet", "alpha"});
    wallets.SetValue(1);
    EXPECT_EQ(ear.Heard(), Names{"MenuOpen"});
    wallets.SetValue(0);
    EXPECT_EQ(ear.Heard(), Names{});

    engine->LoadScene("MainMenu");
    const std::string auth = "MenuCanvas/AuthPanel/Container/";
    const std::string main = "MenuCanvas/MainPanel/Container/";
    ASSERT_TRUE(RunUntil([&] { return Shows(auth + "SignUpButton"); }));
    ear.Heard();
    Visit({{"OverlayCanvas/TutorialPanel/CloseButton", click}});
    engine->FindPath(auth + "UsernameInput")
        ->GetComponent<Engine::InputField>()
        ->SetText("listener");
    engine->FindPath(auth + "PasswordInput")
        ->GetComponent<Engine::InputField>()
        ->SetText("Sunny#2024");
    Visit({{auth + "SignUpButton", click}});
    ASSERT_TRUE(RunUntil([&] { return Shows(main + "PlayButton"); }));
    Visit({
        {main + "SettingsButton", opens},
        {"OverlayCanvas/SettingsScreen/BackButton", click},
        {main + "LeaderboardButton", opens},
        {"OverlayCanvas/LeaderboardScreen/BackButton", click},
        {main + "FeedbackButton", opens},
        {"OverlayCanvas/FeedbackScreen/Form/BackButton", click},
    });

    // Every sound plays through the "SFX" group: its slider at the bottom silences them.
    ASSERT_TRUE(ButtonAt(*engine, main + "SettingsButton").Click());
    const float audible = ear.Last().effectiveGain;
    engine->FindPath("OverlayCanvas/SettingsScreen/SFXSlider")
        ->GetComponent<Engine::Slider>()
        ->SetValue(0);
    ASSERT_TRUE(ButtonAt(*engine, "OverlayCanvas/SettingsScreen/BackButton").Click());
    EXPECT_GT(audible, 0.1f);
    EXPECT_LT(ear.Last().effectiveGain, audible * 1e-3f);
    engine->FindPath("OverlayCanvas/SettingsScreen/SFXSlider")
        ->GetComponent<Engine::Slider>()
        ->SetValue(1);
    ear.Heard();

    Visit({{main + "PlayButton", click}});
    ASSERT_TRUE(RunUntil([&] { return Shows("Canvas_Game/Button_Pause"); }));
    for (int i = 0; i < 3; ++i) engine->Tick(1.0f / 60.0f);
    ear.Heard();  // the game's own sounds may have begun
    Visit({{"Canvas_Game/Button_Pause", click}});
}

}  // namespace
