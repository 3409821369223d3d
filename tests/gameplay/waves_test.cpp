// The wave cycle through the scene: countdown, designed then generated waves, the next-wave
// control and the wave label.
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/ui/controls.h"
#include "game/gameplay/data_assets.h"
#include "game_scene_fixture.h"
#include "io/temp_dir.h"

using namespace Engine;

namespace {

// Kills by damage and not by Destroy, so each enemy goes through its own death. That is the path
// on which it leaves the spawner's activeEnemies at once; a destroyed enemy stays listed until the
// list is next tested.
void KillAll(Engine::Engine& e) {
    for (auto* h : e.FindObjectsOfType<EnemyHealth>(false)) h->TakeDamage(1000);
}

// Follows one wave on the game clock. The digits change at whole seconds (3 from 0 s, 2 from 1 s,
// 1 from 2 s, "Ready!" from 3 s) and spawning begins at 4 s, so the checks sit at half seconds,
// well clear of each change.
TEST_F(GameSceneTest, CountdownThenDesignedWaveThenClearedShowsTheNextWaveControl) {
    WaveSpawner& waves = One<WaveSpawner>();
    auto* countdown = At("Canvas_Game/WaveCounterPanel/CountdownText").GetComponent<Text>();
    auto* waveText = At("Canvas_Game/WaveText").GetComponent<Text>();
    SceneObject& advance = At("Canvas_AdvanceWave");
    EXPECT_TRUE(waves.isSpawning) << "the first countdown starts with the scene";
    EXPECT_TRUE(At("Canvas_Game/WaveCounterPanel").activeSelf());
    EXPECT_EQ(countdown->text, "3");
    EXPECT_FALSE(advance.activeSelf());
    // The countdown began in the first frame; each digit shows for a second of game time.
    RunTo(1.5);
    EXPECT_EQ(countdown->text, "2");
    RunTo(2.5);
    EXPECT_EQ(countdown->text, "1");
    EXPECT_EQ(waveText->text, "") << "the label shows the wave once its spawning begins";
    RunTo(3.5);
    EXPECT_EQ(countdown->text, "Ready!");
    RunTo(4.5);
    EXPECT_EQ(countdown->text, "");
    EXPECT_FALSE(At("Canvas_Game/WaveCounterPanel").activeSelf());
    EXPECT_EQ(waveText->text, "1");

    // Designed wave 1: 3 melee enemies, 1.5 s apart.
    const auto& designed = *Assets().waves.at(0);
    // With the first spawn at 4 s and 1.5 s between spawns, the enemies arrive at 4, 5.5 and 7 s.
    // The looks at 4.5, 6 and 7.5 s therefore find 1, 2 and 3 of them.
    EXPECT_EQ(One<EnemySpawner>().activeEnemies.size(), 1u);
    RunTo(6.0);
    EXPECT_EQ(One<EnemySpawner>().activeEnemies.size(), 2u);
    Game().StartNextWave();  // ignored while the wave runs, but hides the control
    RunTo(7.5);
    EXPECT_EQ(One<EnemySpawner>().activeEnemies.size(),
              static_cast<std::size_t>(designed.enemyCount));
    // The last enemy came at 7 s and its pause runs to 8.5 s. A wave is not cleared before that
    // pause is over, even with everyone dead, so the 2 s from here (to 9.5 s) have to outlast it.
    KillAll(engine);
    Run(2.0f);
    EXPECT_EQ(Count("GameManager: Wave cleared! Ready for the next wave."), 1);
    EXPECT_TRUE(advance.activeSelf());
    EXPECT_FALSE(waves.isSpawning);
    // The index counts from 0 and moves on when a wave is cleared, so 1 now stands for the second
    // wave, which the label will show as "2".
    EXPECT_EQ(waves.currentWaveIndex, 1);
    Run(3.0f);
    EXPECT_FALSE(waves.isSpawning) << "the next wave waits for the control";

    At("Canvas_AdvanceWave/Button_NextWave").GetComponent<Button>()->Click();
    EXPECT_FALSE(advance.activeSelf());
    EXPECT_TRUE(waves.isSpawning);
    // Four countdown steps of a second each, plus 0.2 s so that the wave has surely begun and set
    // its label.
    Run(4.2f);
    EXPECT_EQ(waveText->text, "2");
}

TEST_F(GameSceneTest, AfterTheDesignedWavesComeGeneratedOnes) {
    WaveSpawner& waves = One<WaveSpawner>();
    // Without the extra lives the game could be lost while the enemies are left alive to be
    // counted.
    Health().currentLives = 1000;  // the enemies reach the player during this test
    // Skip straight to the first generated wave.
    NoWaves();
    // The scene's first countdown set this flag and NoWaves cut that countdown short, so nothing
    // else would reset it. It must be false before StartNextWave, since a start during a running
    // wave is ignored.
    waves.isSpawning = false;
    // Indexes 0 to 2 are the designed waves; the first index past the list is where generated
    // waves take over.
    waves.currentWaveIndex = static_cast<int>(waves.predefinedWaves.size());
    ASSERT_EQ(waves.currentWaveIndex, 3);
    waves.StartNextWave();
    Run(4.2f);  // countdown
    // Generated wave at index 3: 8 to 12 enemies from the spawner's pool, 0.85 s apart.
    EXPECT_EQ(engine.FindObjectsOfType<EnemyHealth>(false).size(), 1u);
    // The second spawn is due 0.85 s after the first, at 4.85 s; this brings the clock to 5 s,
    // between the second spawn and the third at 5.7 s.
    Run(0.8f);
    EXPECT_EQ(engine.FindObjectsOfType<EnemyHealth>(false).size(), 2u);
    // Long enough for the largest wave: a twelfth enemy would come at 4 + 11 * 0.85 = 13.35 s, and
    // the clock now reaches 15.2 s. The count found is thus the whole wave, whatever size was
    // drawn.
    Run(12 * 0.85f);
    auto enemies = engine.FindObjectsOfType<EnemyHealth>(false);
    EXPECT_GE(enemies.size(), 8u);
    EXPECT_LE(enemies.size(), 12u);
    EnemySpawner& spawner = One<EnemySpawner>();
    for (auto* h : enemies) {
        std::string n = h->gameObject().name();
        EXPECT_TRUE(n == "MeleeEnemy(Clone)" || n == "RangedEnemy(Clone)") << n;
    }
    EXPECT_EQ(spawner.activeEnemies.size(), enemies.size());
    KillAll(engine);
    EXPECT_TRUE(spawner.AreAllEnemiesDefeated()) << "dead bodies leave the list at their death";
}

TEST_F(GameSceneTest, AGeneratedWavePicksFromTheSpawnersPoolAsItStandsAtEachSpawn) {
    WaveSpawner& waves = One<WaveSpawner>();
    EnemySpawner& spawner = One<EnemySpawner>();
    Health().currentLives = 1000;
    NoWaves();
    waves.isSpawning = false;
    waves.currentWaveIndex = static_cast<int>(waves.predefinedWaves.size());
    // A pool of one template makes each pick certain, so the name of an enemy tells which list was
    // in force when it spawned.
    spawner.enemyPool = {Assets().meleeEnemy};
    waves.StartNextWave();
    Run(4.2f);  // countdown, then the first spawn
    ASSERT_EQ(engine.FindObjectsOfType<EnemyHealth>(false).size(), 1u);
    spawner.enemyPool = {Assets().rangedEnemy};  // the wave uses the very list, not a copy
    Run(12 * 0.85f);
    int melee = 0, ranged = 0;
    for (auto* h : engine.FindObjectsOfType<EnemyHealth>(false))
        (h->gameObject().name() == "MeleeEnemy(Clone)" ? melee : ranged)++;
    // Only the spawn before the swap could be melee. The wave has at least 8 enemies, so at least
    // 7 follow from the new list; a wave that had copied the pool at its start would give no
    // ranged ones.
    EXPECT_EQ(melee, 1);
    EXPECT_GE(ranged, 7);
}

// A wave ends only when two things hold: its last pause is over and no enemy is left. The first
// wave here has no enemies but still has its pauses; the second has a moment with no enemy alive
// while one is still to come.
TEST_F(GameSceneTest, AnEmptyWaveWaitsOutItsPausesAndAnEarlyKillDoesNotEndAWave) {
    WaveSpawner& waves = One<WaveSpawner>();
    EnemySpawner& spawner = One<EnemySpawner>();
    Health().currentLives = 1000;
    NoWaves();
    waves.isSpawning = false;
    // No templates and an empty pool: nothing spawns, but each of the 3 pauses of 1 s passes.
    spawner.enemyPool.clear();
    auto empty = std::make_shared<WaveSO>();
    empty->enemyCount = 3;
    empty->spawnInterval = 1;
    // Two enemies 2 s apart: the first dies before the second arrives.
    auto two = std::make_shared<WaveSO>();
    two->enemyTemplates = {Assets().meleeEnemy};
    two->enemyCount = 2;
    two->spawnInterval = 2;
    // No wave has been completed yet, so the index is still 0 and the new list is played from its
    // start: `empty` as wave 1, `two` as wave 2.
    waves.predefinedWaves = {empty, two};
    const char* cleared = "GameManager: Wave cleared! Ready for the next wave.";

    waves.StartNextWave();
    Run(4.1f);  // the countdown; the wave begins at 4 s
    EXPECT_EQ(At("Canvas_Game/WaveText").GetComponent<Text>()->text, "1");
    // The three pauses run from 4 to 7 s. This look is at 6.6 s, inside the last one, and the next
    // at 7.6 s, after it.
    Run(2.5f);
    EXPECT_TRUE(waves.isSpawning) << "the last pause still runs";
    EXPECT_EQ(Count(cleared), 0);
    Run(1.0f);
    EXPECT_FALSE(waves.isSpawning);
    EXPECT_EQ(Count(cleared), 1);
    EXPECT_TRUE(engine.FindObjectsOfType<EnemyHealth>(false).empty());

    waves.StartNextWave();
    // Counted from this start, the enemies are due at 4 and 6 s and the last pause ends at 8 s.
    // The first is killed at 4.5 s, and the look at 5.5 s falls in the gap with an empty
    // activeEnemies.
    Run(4.5f);  // countdown, then the first enemy
    ASSERT_EQ(spawner.activeEnemies.size(), 1u);
    KillAll(engine);
    Run(1.0f);
    EXPECT_TRUE(waves.isSpawning) << "the second enemy is still to come";
    EXPECT_EQ(Count(cleared), 1);
    Run(1.0f);  // the second spawn
    ASSERT_EQ(spawner.activeEnemies.size(), 1u);
    // Moves from 6.5 to 9 s, past the end of the last pause at 8 s. From there on only the living
    // enemy holds the wave open, so the kill that follows is what clears it.
    Run(2.5f);
    EXPECT_TRUE(waves.isSpawning) << "its enemy lives";
    KillAll(engine);
    Run(0.5f);
    EXPECT_EQ(Count(cleared), 2);
}

TEST_F(GameSceneTest, SpawnerForgetsEnemiesThatDieOrAreDestroyedWithoutDying) {
    NoWaves();
    EnemySpawner& spawner = One<EnemySpawner>();
    spawner.SpawnEnemy({Assets().meleeEnemy});
    spawner.SpawnEnemy({});  // an empty list: the spawner's own pool
    ASSERT_EQ(spawner.activeEnemies.size(), 2u);
    for (const auto& e : spawner.activeEnemies) {
        Vector3 p = e->transform().position();
        // The area is given by its centre and full size, so a point may lie at most half the size
        // away on either side.
        EXPECT_LE(std::fabs(p.x - spawner.spawnAreaCenter.x), spawner.spawnAreaSize.x / 2);
        EXPECT_LE(std::fabs(p.z - spawner.spawnAreaCenter.z), spawner.spawnAreaSize.z / 2);
        EXPECT_FLOAT_EQ(p.y, spawner.spawnAreaCenter.y);
    }
    Frame();
    // Both references are taken before anything is removed, because the positions in activeEnemies
    // shift once the destroyed enemy is dropped: `killed` then moves from index 1 to 0.
    SceneObject& removed = *spawner.activeEnemies[0];
    SceneObject& killed = *spawner.activeEnemies[1];
    engine.Destroy(removed);  // scene logic, no death
    Frame();
    EXPECT_EQ(spawner.activeEnemies.size(), 2u) << "still listed until the next test";
    // The question has a side effect: asking it drops entries whose object is gone. That is why
    // the size is 2 just before this call and 1 just after, while the answer stays false for the
    // enemy still alive.
    EXPECT_FALSE(spawner.AreAllEnemiesDefeated());
    EXPECT_EQ(spawner.activeEnemies.size(), 1u);
    killed.GetComponent<EnemyHealth>()->TakeDamage(100);
    EXPECT_TRUE(spawner.activeEnemies.empty()) << "a death leaves the list at once";
    EXPECT_TRUE(spawner.AreAllEnemiesDefeated());
}

TEST(EnemySpawnerTest, SpawnPointsFillTheBoxInXAndZAtTheCentresHeight) {
    Engine::Engine engine(9);
    auto& spawner = engine.CreateObject("Spawner").AddComponent<EnemySpawner>();
    spawner.spawnAreaCenter = {10, 2, -5};
    spawner.spawnAreaSize = {4, 9, 6};  // y only sizes the box drawn for authors
    spawner.enemyPool = {MakeTemplate("Dummy", nullptr)};
    for (int i = 0; i < 300; ++i) spawner.SpawnEnemy({});
    // Index 0 holds the x range and index 1 the z range. The starting values lie far outside the
    // box, so the first point replaces them all.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const auto& e : spawner.activeEnemies) {
        Vector3 p = e->transform().position();
        EXPECT_FLOAT_EQ(p.y, 2);
        lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z), hi[1] = std::max(hi[1], p.z);
    }
    // Within the box, and reaching close to each of its four sides.
    const float from[2] = {8, -8}, to[2] = {12, -2};
    // The box spans 10 ± 2 in x and -5 ± 3 in z. An even spread of 300 points puts about 7 in a
    // 0.1 wide strip at an x side and 5 at a z side, enough to expect the extremes to come that
    // close.
    for (int axis = 0; axis < 2; ++axis) {
        EXPECT_GE(lo[axis], from[axis]) << axis;
        EXPECT_LT(lo[axis], from[axis] + 0.1f) << axis;
        EXPECT_LE(hi[axis], to[axis]) << axis;
        EXPECT_GT(hi[axis], to[axis] - 0.1f) << axis;
    }
}

// Neither object is told of the other. The link is made by the end of the first tick after the
// load, so the field is read only after that tick.
TEST(EnemySpawnerTest, AWaveSpawnerWithoutOneTakesTheScenesEnemySpawner) {
    Engine::Engine engine(1);
    engine.RegisterScene("Bare", [](Engine::Engine& e) {
        e.CreateObject("Spawner").AddComponent<EnemySpawner>();
        e.CreateObject("Waves").AddComponent<WaveSpawner>();
    });
    engine.LoadScene("Bare");
    engine.Tick(0.02f);
    EXPECT_EQ(engine.FindObjectOfType<WaveSpawner>()->enemySpawner.get(),
              engine.FindObjectOfType<EnemySpawner>());
    EXPECT_EQ(engine.console().Count("WaveSpawner: No EnemySpawner found in the scene!"), 0);
}

// The count is drawn from 5 + index to 9 + index, both ends included. The interval is 1 - 0.05 *
// index but not below 0.3: index 10 gives 0.5, index 14 just reaches 0.3, and index 20, which
// would give 0, stays at 0.3.
TEST(GeneratedWaveTest, CountGrowsAndIntervalShrinksWithTheIndex) {
    Engine::Random random(7);
    struct Case {
        int index, minCount, maxCount;
        float interval;
    } cases[] = {{0, 5, 9, 1.0f},
                 {5, 10, 14, 0.75f},
                 {10, 15, 19, 0.5f},
                 {14, 19, 23, 0.3f},
                 {20, 25, 29, 0.3f}};
    for (const auto& c : cases) {
        int lo = 1000, hi = -1;
        // The ends are compared for equality, so both must turn up among the draws. With five
        // possible counts, 200 draws make a miss very unlikely.
        for (int i = 0; i < 200; ++i) {
            WaveSO w = WaveSpawner::GenerateWave(c.index, {}, random);
            lo = std::min(lo, w.enemyCount);
            hi = std::max(hi, w.enemyCount);
            EXPECT_NEAR(w.spawnInterval, c.interval, 1e-5f) << c.index;
        }
        EXPECT_EQ(lo, c.minCount) << c.index;
        EXPECT_EQ(hi, c.maxCount) << c.index;
    }
}

TEST(LootTableTest, DrawsByStoredTotalWeightWithStrictRunningSums) {
    Engine::Engine engine;
    auto a = MakeTemplate("A", nullptr);
    auto b = MakeTemplate("B", nullptr);
    LootTable t;
    t.lootList = {{a, "A", 1, 0}, {b, "B", 3, 0}};
    t.CalculateDropChances();
    EXPECT_FLOAT_EQ(t.totalWeight, 4);
    EXPECT_FLOAT_EQ(t.lootList[0].chancePercent, 25);
    EXPECT_FLOAT_EQ(t.lootList[1].chancePercent, 75);
    int counts[3] = {0, 0, 0};
    Engine::Random r(11);
    for (int i = 0; i < 4000; ++i) {
        const Loot* l = t.GetRandomLoot(r);
        // Slot 0 counts A, slot 1 counts B and slot 2 the draws that gave nothing.
        counts[l ? (l->lootName == "A" ? 0 : 1) : 2]++;
    }
    // The weights 1 and 3 out of 4 predict 1000 and 3000 of the 4000 draws. The margin of 150 is
    // more than five standard deviations (about 27).
    EXPECT_NEAR(counts[0], 1000, 150);
    EXPECT_NEAR(counts[1], 3000, 150);
    // A stored total of 0 always picks the first entry; a larger one leaves a chance of none.
    t.totalWeight = 0;
    EXPECT_EQ(t.GetRandomLoot(r)->lootName, "A");
    // GetRandomLoot draws up to the stored total and does not sum the weights again. The entries
    // cover 0 to 4 of a range of 8, so about half of the 2000 draws land past the last one.
    t.totalWeight = 8;
    int none = 0;
    for (int i = 0; i < 2000; ++i) none += t.GetRandomLoot(r) == nullptr;
    EXPECT_NEAR(none, 1000, 150);
}

// The stale total must not leak into the result: weights 0.2 and 0.3 give 0.5 and shares of 40 and
// 60 percent whatever was stored. Weights that sum to 0 give 0 percent, not the result of a
// division by zero.
TEST(LootTableTest, DropChancesAreEachWeightsShareOfTheSumComputedAfresh) {
    const struct {
        std::vector<float> weights;
        float storedTotal;  // a stale total from before
        float total;
        std::vector<float> percent;
    } cases[] = {
        {{1, 3}, 8, 4, {25, 75}},
        {{0.2f, 0.3f}, 0, 0.5f, {40, 60}},
        {{0, 0}, 2, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        LootTable t;
        for (float w : c.weights) t.lootList.push_back({nullptr, "", w, 0});
        t.totalWeight = c.storedTotal;
        t.CalculateDropChances();
        EXPECT_FLOAT_EQ(t.totalWeight, c.total) << c.storedTotal;
        for (std::size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_FLOAT_EQ(t.lootList[i].chancePercent, c.percent[i]) << c.total << " #" << i;
    }
}

// With weights 1 and 3 the running sums are 1 and 4, and an entry is taken only if its sum is
// strictly greater than the draw. So 0.999 takes A, exactly 1 passes on to B, and exactly 4 takes
// nothing.
TEST(LootTableTest, ADrawPicksTheFirstEntryWhoseRunningSumExceedsIt) {
    Engine::Engine engine;
    LootTable t;
    t.lootList = {{MakeTemplate("A", nullptr), "A", 1, 0}, {MakeTemplate("B", nullptr), "B", 3, 0}};
    t.totalWeight = 4;
    const struct {
        float draw;
        const char* picked;  // nullptr: nothing
    } cases[] = {
        {0.0f, "A"}, {0.999f, "A"}, {1.0f, "B"}, {3.999f, "B"}, {4.0f, nullptr},
    };
    for (const auto& c : cases) {
        const Loot* l = t.GetLootForDraw(c.draw);
        if (c.picked) {
            ASSERT_NE(l, nullptr) << c.draw;
            EXPECT_EQ(l->lootName, c.picked) << c.draw;
        } else {
            EXPECT_EQ(l, nullptr) << c.draw;
        }
    }
    LootTable empty;
    Engine::Random r(3);
    EXPECT_EQ(empty.GetRandomLoot(r), nullptr);
}

TEST(LootTableTest, ABagDropsNothingWithoutATableOrAnEntryOrATemplate) {
    Engine::Engine engine(1);
    engine.RegisterScene("Bare", [](Engine::Engine& e) { e.CreateObject("Enemy"); });
    engine.LoadScene("Bare");
    engine.Tick(0.02f);
    LootBag& bag = engine.Find("Enemy")->AddComponent<LootBag>();
    auto noTemplate = std::make_shared<LootTable>();
    noTemplate->lootList = {{nullptr, "Nothing", 1, 0}};
    noTemplate->totalWeight = 1;
    auto beyondTheEntries = std::make_shared<LootTable>();  // a draw past 1 takes no entry
    beyondTheEntries->lootList = {{MakeTemplate("Rare", nullptr), "Rare", 1, 0}};
    // One entry of weight 1 under a total of 1000 is hit by about one draw in a thousand, so a
    // draw nearly always misses it.
    beyondTheEntries->totalWeight = 1000;
    auto withTemplate = std::make_shared<LootTable>();
    withTemplate->lootList = {{MakeTemplate("Pickup", nullptr), "Pickup", 1, 0}};
    withTemplate->totalWeight = 1;
    const struct {
        const char* name;
        std::shared_ptr<const LootTable> table;
        LogLevel level;
        const char* line;
    } cases[] = {
        {"no table", nullptr, LogLevel::Warning, "LootBag: No LootTable assigned."},
        {"an empty table", std::make_shared<LootTable>(), LogLevel::Info,
         "LootBag: No loot dropped."},
        {"an entry without a template", noTemplate, LogLevel::Info, "LootBag: No loot dropped."},
        {"a draw that no entry takes", beyondTheEntries, LogLevel::Info,
         "LootBag: No loot dropped."},
    };
    // A fixed state makes the draws the same in each run, so the rare hit in the last case cannot
    // come and go.
    engine.random().InitState(2);
    for (const auto& c : cases) {
        // Three cases expect the same line, so one left over from the case before would hide a
        // missing message.
        engine.console().ClearLines();
        bag.lootTable = c.table;
        bag.DropLoot({1, 0, 2});
        EXPECT_TRUE(engine.console().Contains(c.level, c.line)) << c.name;
    }
    // An entry with a template drops an instance of it where the enemy died.
    bag.lootTable = withTemplate;
    bag.DropLoot({1, 0, 2});
    SceneObject* dropped = engine.Find("Pickup(Clone)");
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->transform().position(), (Vector3{1, 0, 2}));
}

TEST(GameplayDataTest, LoadsTheShippedAssetsAndRefusesUnknownNames) {
    auto dir = std::string(KV_SOURCE_DIR) + "/data/gameplay";
    std::map<std::string, TemplateRef> named = {
        {"TowerBulletBoosted", MakeTemplate("TowerBulletBoosted", nullptr)}};
    // The map is captured by reference: names added to it later are known to the same lookup. An
    // unknown name comes back as null, which the loaders turn into an exception.
    auto lookup = [&](std::string_view n) -> TemplateRef {
        auto it = named.find(std::string(n));
        return it == named.end() ? nullptr : it->second;
    };
    auto effects = GameplayData::LoadPowerupEffects(dir, lookup);
    EXPECT_EQ(effects.size(), 5u);
    EXPECT_THROW(GameplayData::LoadLootTables(dir, lookup), std::runtime_error)
        << "the pickup templates are not known to this lookup";
    for (const char* p : {"Pickup_DamageBuff", "Pickup_FirerateBuff", "Pickup_SplitShotBuff",
                          "Pickup_HealthBuff", "Pickup_CooldownReductionBuff"})
        named[p] = MakeTemplate(p, nullptr);
    auto tables = GameplayData::LoadLootTables(dir, lookup);
    ASSERT_EQ(tables.count("EnemyLoot"), 1u);
    EXPECT_FLOAT_EQ(tables["EnemyLoot"]->totalWeight, 15) << "computed when loaded";
    EXPECT_THROW(GameplayData::LoadWaves("/nonexistent", lookup), std::runtime_error);
}

// Something other than a data file in a data file's place (a FIFO nobody writes to, a
// device, a huge file) fails the load at once, naming the file.
TEST(GameplayDataTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    const std::filesystem::path shipped = std::filesystem::path(KV_SOURCE_DIR) / "data/gameplay";
    // Accepts any name, so a load in this test cannot fail because of an unknown template.
    auto lookup = [](std::string_view) { return MakeTemplate("Any", nullptr); };
    using Loader = std::function<void(const std::string&)>;
    const std::pair<const char*, Loader> files[] = {
        {"powerups.json",
         [&](const std::string& d) { GameplayData::LoadPowerupEffects(d, lookup); }},
        {"loot_tables.json",
         [&](const std::string& d) { GameplayData::LoadLootTables(d, lookup); }},
        {"waves.json", [&](const std::string& d) { GameplayData::LoadWaves(d, lookup); }},
    };
    enum class Put { Fifo, Device, Huge };
    for (const auto& [file, load] : files) {
        for (Put put : {Put::Fifo, Put::Device, Put::Huge}) {
            SCOPED_TRACE(std::string(file) + " as case " + std::to_string(static_cast<int>(put)));
            KvTest::TempDir dir;
            // The other files are the shipped ones, so the replaced file is the only reason for
            // the load to fail.
            for (const auto& entry : std::filesystem::directory_iterator(shipped))
                std::filesystem::copy(entry.path(), dir / entry.path().filename().string());
            const std::filesystem::path target = dir / file;
            // mkfifo and create_symlink both fail if the path already exists.
            std::filesystem::remove(target);
            switch (put) {
                case Put::Fifo:
                    // Opening a FIFO for reading normally waits for a writer, so a loader that
                    // looked at the file type only after opening it would hang here.
                    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
                    break;
                case Put::Device:
                    // /dev/zero has no end, so reading it to the end would never finish.
                    std::filesystem::create_symlink("/dev/zero", target);
                    break;
                case Put::Huge:
                    std::filesystem::copy(shipped / file, target);
                    // The file keeps its valid beginning and is padded to 64 MiB. It is still a
                    // regular file, so only the size limit can refuse it.
                    std::filesystem::resize_file(target, 64u * 1024u * 1024u);
                    break;
            }
            try {
                load(dir.Path().string());
                ADD_FAILURE() << "loaded";
            } catch (const std::runtime_error& e) {
                const std::string why =
                    put == Put::Huge ? " is larger than " : " is not a regular file";
                EXPECT_NE(std::string(e.what()).find(target.string() + why), std::string::npos)
                    << e.what();
            }
        }
    }
}

}  // namespace

namespace {

// A data folder of its own with the three files written as given.
class DataFolder {
public:
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    // Each object gets a new folder, which its destructor removes with all its contents.
    DataFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "kv_data_XXXXXX").string();
        if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
        dir = t;
    }
    ~DataFolder() { std::filesystem::remove_all(dir); }
    void Write(const char* file, const std::string& text) const {
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before a loader opens it. Writing the same name again replaces the old text.
        std::ofstream(std::filesystem::path(dir) / file) << text;
    }
    std::string dir;
};

TEST(GameplayDataTest, ReadsEveryFieldAndKeepsTheDefaultsOfMissingOnes) {
    Engine::Engine engine;
    TemplateRef boosted = MakeTemplate("Boosted", nullptr),
                pickup = MakeTemplate("Pickup", nullptr);
    auto lookup = [&](std::string_view n) -> TemplateRef {
        return n == "Boosted" ? boosted : n == "Pickup" ? pickup : nullptr;
    };
    DataFolder data;
    data.Write("powerups.json", R"({"effects": [
        {"name": "D", "kind": "DamageBuff", "boostedProjectileTemplate": "Boosted", "duration": 7},
        {"name": "F", "kind": "FirerateBuff", "amount": 3, "duration": 8},
        {"name": "S", "kind": "SplitShotBuff", "duration": 9, "angleOffset": 12},
        {"name": "H", "kind": "HealthBuff", "amount": 40},
        {"name": "C", "kind": "CooldownReductionBuff", "amount": 1.5, "shieldRegenPercentage": 30},
        {"name": "Bare", "kind": "SplitShotBuff"}]})");
    auto fx = GameplayData::LoadPowerupEffects(data.dir, lookup);
    ASSERT_EQ(fx.size(), 6u);
    auto* d = dynamic_cast<const DamageBuff*>(fx.at("D").get());
    auto* f = dynamic_cast<const FirerateBuff*>(fx.at("F").get());
    auto* s = dynamic_cast<const SplitShotBuff*>(fx.at("S").get());
    auto* h = dynamic_cast<const HealthBuff*>(fx.at("H").get());
    auto* c = dynamic_cast<const CooldownReductionBuff*>(fx.at("C").get());
    auto* bare = dynamic_cast<const SplitShotBuff*>(fx.at("Bare").get());
    // The "kind" text decides the class of each effect. A cast to the wrong class gives null, so
    // this check has to come before the fields are read.
    ASSERT_TRUE(d && f && s && h && c && bare);
    EXPECT_EQ(d->boostedProjectileTemplate, boosted);
    EXPECT_FLOAT_EQ(d->duration, 7);
    EXPECT_FLOAT_EQ(f->amount, 3);
    EXPECT_FLOAT_EQ(f->duration, 8);
    EXPECT_FLOAT_EQ(s->duration, 9);
    EXPECT_FLOAT_EQ(s->angleOffset, 12);
    EXPECT_EQ(h->amount, 40);
    EXPECT_FLOAT_EQ(c->amount, 1.5f);
    EXPECT_FLOAT_EQ(c->shieldRegenPercentage, 30);
    EXPECT_FLOAT_EQ(bare->duration, 5) << "the defaults";
    EXPECT_FLOAT_EQ(bare->angleOffset, 10);

    data.Write("loot_tables.json", R"({"tables": [{"name": "T", "entries": [
        {"lootName": "Least", "lootTemplate": "Pickup", "weight": 0.01},
        {"lootName": "Plain", "lootTemplate": "Pickup"},
        {"lootName": "None"}]}]})");
    auto tables = GameplayData::LoadLootTables(data.dir, lookup);
    const LootTable& t = *tables.at("T");
    ASSERT_EQ(t.lootList.size(), 3u);
    EXPECT_EQ(t.lootList[0].lootName, "Least");
    EXPECT_FLOAT_EQ(t.lootList[0].weight, 0.01f) << "the least weight accepted";
    EXPECT_EQ(t.lootList[1].lootTemplate, pickup);
    EXPECT_FLOAT_EQ(t.lootList[1].weight, 1) << "the default weight";
    EXPECT_EQ(t.lootList[2].lootTemplate, nullptr) << "an entry of no drop";
    // 0.01 + 1 + 1: the entry without a template also has the default weight and counts in the
    // total, which is how a table gives a chance of no drop.
    EXPECT_FLOAT_EQ(t.totalWeight, 2.01f);

    data.Write("waves.json",
               R"({"waves": [{"enemyCount": 4, "spawnInterval": 0.5}, {}, {"spawnInterval": 0}]})");
    auto waves = GameplayData::LoadWaves(data.dir, lookup);
    ASSERT_EQ(waves.size(), 3u) << "a pause of 0 is a pause";
    EXPECT_EQ(waves[0]->enemyCount, 4);
    EXPECT_FLOAT_EQ(waves[0]->spawnInterval, 0.5f);
    EXPECT_EQ(waves[1]->enemyCount, 0) << "the defaults";
    EXPECT_FLOAT_EQ(waves[1]->spawnInterval, 1);
    EXPECT_TRUE(waves[1]->enemyTemplates.empty()) << "the spawner's pool";
}

// Each text breaks one rule: a wrong or missing key, an object in place of a list, an unknown kind
// or template, a wrong type, or a number just out of range. The weight 0.009 lies below the least
// accepted 0.01, and the last text is not complete JSON.
TEST(GameplayDataTest, MalformedAssetsAreRefused) {
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"powerups.json", R"({"effect": []})"},
        {"powerups.json", R"({"effects": {"a": {"name": "D", "kind": "HealthBuff"}}})"},
        {"powerups.json", R"({"effects": [{"kind": "HealthBuff"}]})"},
        {"powerups.json", R"({"effects": [{"name": "D", "kind": "Shield"}]})"},
        {"powerups.json", R"({"effects": [{"name": "D", "kind": "HealthBuff", "amount": "x"}]})"},
        {"loot_tables.json", R"({"tables": [{"name": "T", "entries": [{"weight": 0.009}]}]})"},
        {"waves.json", R"({"waves": [{"enemyCount": -1}]})"},
        {"waves.json", R"({"waves": [{"spawnInterval": -0.5}]})"},
        {"waves.json", R"({"waves": [{"enemyTemplates": ["Nobody"]}]})"},
        {"waves.json", "{"},
    };
    auto lookup = [](std::string_view) -> TemplateRef { return nullptr; };
    for (const auto& c : cases) {
        DataFolder data;
        data.Write(c.file, c.text);
        std::string f = c.file;
        // Runs only the loader of the file just written. The folder holds no other file, and a
        // loader that finds its file missing throws as well, which would pass the test for the
        // wrong reason.
        auto load = [&] {
            if (f == "powerups.json") GameplayData::LoadPowerupEffects(data.dir, lookup);
            if (f == "loot_tables.json") GameplayData::LoadLootTables(data.dir, lookup);
            if (f == "waves.json") GameplayData::LoadWaves(data.dir, lookup);
        };
        EXPECT_THROW(load(), std::runtime_error) << c.text;
    }
}

}  // namespace
