// Play energy with a controllable wall clock: start, offline recharge, clamping, damaged and
// future stored times, spending; and the play button that spends before it loads.
#include <gtest/gtest.h>

#include "game/frame/scene_controller.h"
#include "game/menus/energy_system.h"
#include "menus/menu_world.h"

namespace {

using MenuTest::TempFolder;
using MenuTest::TestClock;
namespace fs = std::filesystem;

// Runs the energy store in a small scene against a wall clock that moves only when a test moves
// it, and checks both the labels and what lands in the settings. A test chooses the stored state
// and scene variations, calls Start, then lets time pass with Advance or spends energy. Wall time
// decides how much energy is due, while game time decides when the next check applies it. The
// engine is declared after the folder and the clock, so it is destroyed before the things its
// callbacks use.
class Energy : public ::testing::Test {
protected:
    void SetUp() override {
        engine.console().SetCapture(true);
        // Advance feeds frames of a full second; with a limit of 10 such a frame reaches game time
        // uncut, so game time and wall clock stay in step.
        engine.time().maximumDeltaTime = 10;
        Game::Platform::InstallStorage(engine, folder.Path(), fs::path(KV_SOURCE_DIR) / "data");
        EnergySystem::SetClock(engine, [this] { return clock.Now(); });
        // The builder runs again at each load and reads missing and maxEnergy at that moment, so a
        // test has to set them before Start.
        engine.RegisterScene("Energy", [this](Engine::Engine& e) {
            auto label = [&](const char* name) {
                if (missing == name) return;
                Engine::SceneObject& o = e.CreateObject(name);
                if (std::string(name) == "EnergySlider") {
                    o.AddComponent<Engine::Slider>();
                } else {
                    o.AddComponent<Engine::Text>();
                }
            };
            label("Text_EnergyVal");
            label("EnergySlider");
            label("Text_Energy");
            Engine::SceneObject& systems = e.CreateObject("Systems");
            store = &systems.AddComponent<EnergySystem>();
            systems.AddComponent<SceneLoader>();
            if (maxEnergy) store->maxEnergy = *maxEnergy;
        });
        engine.RegisterScene("GameScene", [](Engine::Engine& e) { e.CreateObject("Game"); });
    }

    // The store reads these settings when its scene starts, so this has to come before Start; a
    // later call takes effect with the next load.
    void Stored(int energy, const std::string& time) {
        Game::Platform::Settings().SetInt("PlayerEnergy", energy);
        Game::Platform::Settings().SetString("LastRechargeTime", time);
    }
    std::string Ago(long long seconds) {
        return EnergySystem::FormatTime(clock.Now() - std::chrono::seconds(seconds));
    }

    void Start() {
        engine.LoadScene("Energy");
        // A millisecond keeps game time almost still: the first check is left for the first frame
        // of Advance, and a test can look at the loaded state before it.
        engine.Tick(0.001f);  // builds the scene and runs the start hooks
    }
    // Moves the wall clock and game time on together, in frames of one second.
    void Advance(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            // The wall clock goes first, so a check that runs in this frame already sees the new
            // second.
            clock.Advance(1);
            engine.Tick(1.0f);
        }
    }
    std::string Label(const char* name) {
        return engine.FindPath(name)->GetComponent<Engine::Text>()->text;
    }
    float Bar() { return engine.FindPath("EnergySlider")->GetComponent<Engine::Slider>()->value(); }

    TempFolder folder;
    TestClock clock;
    Engine::Engine engine;
    EnergySystem* store = nullptr;
    std::string missing;
    std::optional<int> maxEnergy;
};

TEST_F(Energy, FirstStartHasBaseEnergyAndRechargesAfterAFullInterval) {
    Start();
    EXPECT_EQ(Label("Text_EnergyVal"), "10/20");
    EXPECT_FLOAT_EQ(Bar(), 0.5f);
    EXPECT_EQ(Label("Text_Energy"), "05:00");
    Advance(1);  // first check: nothing has passed yet
    EXPECT_EQ(store->GetCurrentEnergy(), 10);
    EXPECT_EQ(Label("Text_Energy"), "04:59");
    Advance(299);
    // At 300 s the interval is over, but checks come 300 s apart counted from the one at 1 s, so
    // the label shows the wait until 301 s and the energy still stands at 10.
    EXPECT_EQ(Label("Text_Energy"), "Recharging...");
    EXPECT_EQ(store->GetCurrentEnergy(), 10);
    Advance(1);  // the check at 301 s
    EXPECT_EQ(store->GetCurrentEnergy(), 11);
    EXPECT_EQ(Label("Text_EnergyVal"), "11/20");
    EXPECT_EQ(Game::Platform::Settings().GetInt("PlayerEnergy"), 11);
    // A recharge moves the stored time to the moment of the check, not to the moment the interval
    // ended: here 301 s after the start rather than 300 s.
    EXPECT_EQ(Game::Platform::Settings().GetString("LastRechargeTime"),
              EnergySystem::FormatTime(clock.Now()));
}

TEST_F(Energy, OfflineRechargeClampsAtTheCap) {
    Stored(5, Ago(2 * 3600));
    Start();
    EXPECT_EQ(Label("Text_EnergyVal"), "5/20");  // applied by the first check, not at load
    Advance(1);
    // 7201 s hold 24 intervals of 300 s, which would give 5 + 24 = 29; the cap cuts that to 20.
    EXPECT_EQ(store->GetCurrentEnergy(), 20);
    EXPECT_EQ(Label("Text_Energy"), "Full Energy");
    EXPECT_FLOAT_EQ(Bar(), 1.0f);
}

TEST_F(Energy, PartOfAnIntervalBeyondTheFullOnesIsDropped) {
    Stored(5, Ago(450));
    Start();
    Advance(1);
    // 451 s make one full interval with 151 s over, so 5 becomes 6, and the next interval counts
    // from this check.
    EXPECT_EQ(store->GetCurrentEnergy(), 6);
    Advance(250);  // 150 s would have been left of the interval; not counted
    EXPECT_EQ(store->GetCurrentEnergy(), 6);
    Advance(50);  // one full interval after that check
    EXPECT_EQ(store->GetCurrentEnergy(), 7);
}

TEST_F(Energy, SpendingFromFullDoesNotRestartTheInterval) {
    const std::string lastRecharge = Ago(3600);
    Stored(20, lastRecharge);
    Start();
    Advance(1);  // the first check, while full, leaves the last recharge where it was
    EXPECT_TRUE(store->TryUseEnergy(1));
    EXPECT_EQ(Game::Platform::Settings().GetString("LastRechargeTime"), lastRecharge);
    EXPECT_EQ(Label("Text_EnergyVal"), "19/20");
    // The last recharge is already 3601 s old, so the countdown has nothing left to show as soon
    // as the store drops below the cap.
    EXPECT_EQ(Label("Text_Energy"), "Recharging...");
    EXPECT_EQ(Game::Platform::Settings().GetInt("PlayerEnergy"), 19);
    Advance(300);  // the next check
    // The 3901 s since the stored time would allow 13 units, but 19 has room for one.
    EXPECT_EQ(store->GetCurrentEnergy(), 20);
}

TEST_F(Energy, StoredEnergyAboveTheCapIsKeptUntilSpent) {
    maxEnergy = 20;
    Stored(25, Ago(3600));
    Start();
    EXPECT_EQ(Label("Text_EnergyVal"), "25/20");
    EXPECT_EQ(Label("Text_Energy"), "Full Energy");
    Advance(1);
    EXPECT_EQ(store->GetCurrentEnergy(), 25);
    EXPECT_TRUE(store->TryUseEnergy(1));
    EXPECT_EQ(store->GetCurrentEnergy(), 24);
}

TEST_F(Energy, StoredTimeThatDoesNotParseCountsAsNow) {
    for (const char* bad :
         {"garbage", "", "13/45/2026 10:00:00", "02/30/2026 10:00:00", "2026-01-01 25:00:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EnergySystem::ParseTime(bad));
    }
    Stored(5, "yesterday at noon");
    Start();
    // Reading the bad text as the current time leaves a full 300 s to wait. Treating it as very
    // old would have filled the store at the first check.
    EXPECT_EQ(Label("Text_Energy"), "05:00");
    Advance(1);
    EXPECT_EQ(store->GetCurrentEnergy(), 5);
    EXPECT_TRUE(store->TryUseEnergy(1));  // the next save stores a readable time
    EXPECT_TRUE(EnergySystem::ParseTime(Game::Platform::Settings().GetString("LastRechargeTime")));
}

TEST_F(Energy, StoredTimeInTheFutureWaitsForTheClock) {
    Stored(5, EnergySystem::FormatTime(clock.Now() + std::chrono::seconds(3600)));
    Start();
    // 3900 s remain: 1 h 5 min; the countdown shows the minutes and seconds parts only.
    EXPECT_EQ(Label("Text_Energy"), "05:00");
    Advance(1);
    EXPECT_EQ(store->GetCurrentEnergy(), 5);
    // Checks fall at 1, 301 and 601 s, all before the stored time, so the elapsed time is negative
    // and must neither add nor remove units.
    Advance(600);
    EXPECT_EQ(store->GetCurrentEnergy(), 5);

    // Centuries ahead is still ahead, not read back as a time long gone.
    Stored(5, "12/31/9999 23:59:59");
    Start();
    Advance(1);
    EXPECT_EQ(store->GetCurrentEnergy(), 5);
    EXPECT_NE(Label("Text_Energy"), "Recharging...");
}

TEST_F(Energy, TimeTextRoundTrip) {
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(1798761600 + 3723));
    EXPECT_EQ(EnergySystem::FormatTime(t), "01/01/2027 01:02:03");
    EXPECT_EQ(EnergySystem::ParseTime("01/01/2027 01:02:03"), t);
    EXPECT_EQ(EnergySystem::ParseTime(" 2027-01-01T01:02:03 "), t);
    EXPECT_EQ(EnergySystem::ParseTime("1/1/2027 1:02:03"), t);  // single digits read too
    EXPECT_EQ(EnergySystem::ParseTime("2/29/2028 00:00:00").has_value(), true);
    EXPECT_EQ(EnergySystem::ParseTime("2/29/2027 00:00:00").has_value(), false);
    // Stored texts on calendar edges read back to the same second and write out byte for byte.
    struct Case {
        long long secondsSinceEpoch;
        const char* text;
    };
    const Case cases[] = {
        {0, "01/01/1970 00:00:00"},
        {-1, "12/31/1969 23:59:59"},
        {951782400, "02/29/2000 00:00:00"},   // leap: divisible by 400
        {4107456000, "02/28/2100 00:00:00"},  // 2100 is not a leap year...
        {4107542400, "03/01/2100 00:00:00"},  // ...so March follows February 28
        {1835481599, "02/29/2028 23:59:59"},
        {-2203934400, "02/28/1900 12:00:00"},  // nor was 1900, before the epoch
        {-2203891200, "03/01/1900 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto at =
            std::chrono::system_clock::time_point(std::chrono::seconds(c.secondsSinceEpoch));
        EXPECT_EQ(EnergySystem::FormatTime(at), c.text);
        // Fractions are dropped towards the past, not towards zero. For the row at -1 s, adding
        // 999 ms gives -0.001 s, which has to stay 23:59:59 in 1969; cutting towards zero would
        // show midnight 1970.
        EXPECT_EQ(EnergySystem::FormatTime(at + std::chrono::milliseconds(999)), c.text);
        EXPECT_EQ(EnergySystem::ParseTime(c.text), at);
    }
    // Dates beyond the clock's reach keep their side of now.
    const auto farAhead = EnergySystem::ParseTime("01/01/2300 00:00:00");
    const auto longAgo = EnergySystem::ParseTime("01/01/0001 00:00:00");
    ASSERT_TRUE(farAhead && longAgo);
    EXPECT_GT(*farAhead, *EnergySystem::ParseTime(cases[3].text));  // 2100
    EXPECT_LT(*longAgo, *EnergySystem::ParseTime(cases[6].text));   // 1900
    for (const char* bad : {"02/29/2100 00:00:00", "02/29/1900 00:00:00", "00/10/2026 00:00:00",
                            "04/31/2026 00:00:00", "01/00/2026 00:00:00", "01/01/0000 00:00:00",
                            "0000-01-01 00:00:00", "01/01/2027 01:02;03", "01/01/2027+01:02:03",
                            "2027-01-01_01:02:03", "01/01/2027 :02:03"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EnergySystem::ParseTime(bad));
    }
}

TEST_F(Energy, AddEnergyClampsAndNamesTheAmount) {
    Stored(3, Ago(0));
    Start();
    store->AddEnergy(-5);
    // 3 - 5 stops at 0 instead of going to -2, while the log names the amount asked for, not the 3
    // units actually removed.
    EXPECT_EQ(store->GetCurrentEnergy(), 0);
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Info, "Added -5 energy."));
    EXPECT_FALSE(store->TryUseEnergy(1));
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Info, "Not enough energy!"));
}

TEST_F(Energy, MissingDisplayObjectsWarnOnce) {
    missing = "Text_Energy";
    Start();
    Advance(2);
    EXPECT_EQ(engine.console().Count("TimerText object not found in the scene."), 1);
    EXPECT_FALSE(engine.console().Contains("EnergyText object not found in the scene."));
    EXPECT_EQ(Label("Text_EnergyVal"), "10/20");
}

TEST_F(Energy, ChecksPauseWhileTheTimeScaleIsZero) {
    Stored(5, Ago(3600));
    Start();
    engine.time().timeScale = 0;
    Advance(5);  // wall clock moves, game time does not: no check runs
    EXPECT_EQ(store->GetCurrentEnergy(), 5);
    engine.time().timeScale = 1;
    Advance(1);
    // The wall clock went on for all 6 s, so 3606 s count: 12 intervals and 5 + 12 = 17, still
    // under the cap of 20.
    EXPECT_EQ(store->GetCurrentEnergy(), 17);  // 12 full intervals since the stored time
}

TEST_F(Energy, ASecondStoreRemovesItsObjectAndTheFirstStaysRegistered) {
    Start();
    EnergySystem* first = EnergySystem::Instance();
    ASSERT_EQ(first, store);
    Engine::SceneObject& other = engine.CreateObject("OtherSystems");
    other.AddComponent<EnergySystem>();
    engine.Tick(0.001f);
    EXPECT_EQ(EnergySystem::Instance(), first);
    EXPECT_EQ(engine.FindPath("OtherSystems"), nullptr);

    // A destroyed store counts as absent: the next one registers.
    engine.Destroy(first->gameObject());
    engine.Tick(0.001f);
    EXPECT_EQ(EnergySystem::Instance(), nullptr);
    auto& next = engine.CreateObject("NextSystems").AddComponent<EnergySystem>();
    // No frame runs in between: the new store registers as soon as it is added to an active
    // object.
    EXPECT_EQ(EnergySystem::Instance(), &next);
}

TEST_F(Energy, PlayButtonSpendsOneThenLoadsBehindTheLoadingScreen) {
    Engine::SceneObject& kept = engine.CreateObject("SceneController");
    auto& controller = kept.AddComponent<Game::Utility::SceneController>();
    controller.SetFadeDuration(0);
    // The controller is made before the first load, so it has to be marked to survive the scene
    // changes that follow.
    engine.DontDestroyOnLoad(kept);
    Stored(1, Ago(0));
    Start();
    SceneLoader* loader = engine.FindObjectOfType<SceneLoader>();
    loader->LoadScene("GameScene");
    // Read before any further frame runs: the unit is spent and saved at the press, not when the
    // new scene appears.
    EXPECT_EQ(Game::Platform::Settings().GetInt("PlayerEnergy"), 1 - 1);
    for (int i = 0; i < 30 && !engine.IsSceneLoaded("GameScene"); ++i) engine.Tick(0.1f);
    EXPECT_TRUE(engine.IsSceneLoaded("GameScene"));
    EXPECT_FALSE(engine.IsSceneLoaded("Energy")) << "a single load, not an additive one";

    // Out of energy: nothing is spent or loaded.
    engine.LoadScene("Energy");
    // The new store reads the saved 0, and as the clock has not moved since, no recharge makes up
    // for it.
    engine.Tick(0.01f);
    engine.console().ClearLines();
    engine.FindObjectOfType<SceneLoader>()->LoadScene("GameScene");
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Info, "Not enough energy!"));
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Info, "Out of energy"));
    for (int i = 0; i < 10; ++i) engine.Tick(0.1f);
    EXPECT_TRUE(engine.IsSceneLoaded("Energy"));
    EXPECT_FALSE(engine.IsSceneLoaded("GameScene"));
}

}  // namespace
