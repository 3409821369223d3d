// The five powerup effect kinds applied to the objects they act on: each one's console line,
// its announcement to the timers and the call it makes on the turret or the player.
#include <functional>
#include <utility>
#include <vector>

#include "game_scene_fixture.h"

using namespace Engine;

namespace {

TEST_F(GameSceneTest, EachEffectKindLogsAnnouncesAndActsOnItsTarget) {
    NoWaves();
    TowerControl& tower = Tower();
    PlayerHealth& player = Health();
    // Read before any effect is applied, so the rate checks below hold for whatever rate the scene
    // gives the turret.
    const float baseRate = tower.fireRate;

    // The three turret effects get different durations, 6, 7 and 3, so an announcement carrying
    // another effect's time would show. The heal and cooldown effects set none here and are
    // expected to announce 5.
    DamageBuff damage;
    damage.boostedProjectileTemplate = Assets().towerBulletBoosted;
    damage.duration = 6;
    FirerateBuff firerate;
    firerate.amount = 2;
    firerate.duration = 7;
    SplitShotBuff split;
    split.duration = 3;
    split.angleOffset = 15;
    HealthBuff heal;
    heal.amount = 10;
    CooldownReductionBuff cooldown;
    cooldown.amount = 1;
    cooldown.shieldRegenPercentage = 20;

    // The table holds references to the effects and objects, and its lambdas capture locals by
    // reference, so all of them must outlive both loops. The checks in `acted` run only after that
    // case's Apply.
    struct Case {
        const PowerupEffect& effect;
        SceneObject& target;
        const char* line;
        std::pair<std::string, float> announced;
        std::function<void()> acted;
    } cases[] = {
        {damage,
         tower.gameObject(),
         "Damage boost applied to TowerControl.",
         {"Damage", 6},
         [&] { EXPECT_EQ(tower.projectileTemplate, Assets().towerBulletBoosted); }},
        {firerate,
         tower.gameObject(),
         "Firerate boost applied.",
         {"Firerate", 7},
         [&] { EXPECT_FLOAT_EQ(tower.fireRate, baseRate + 2); }},
        {split,
         tower.gameObject(),
         "Split Shot Activated!",
         {"Splitshot", 3},
         [&] {
             EXPECT_TRUE(tower.isSplitShotActive());
             // An exact total, so it also requires that no other pooled object is active when the
             // split shot starts.
             EXPECT_EQ(Pool().activeCount(), 3u);
         }},
        {heal,
         player.gameObject(),
         "Activating Health Buff...",
         {"Health", 5},
         [&] { EXPECT_EQ(player.currentShieldDurability, 60); }},
        {cooldown,
         player.gameObject(),
         "Applying cooldown reduction buff...",
         {"Cooldown", 5},
         [&] {
             EXPECT_FLOAT_EQ(player.shieldRegenTimer, 2.0f);
             EXPECT_EQ(player.currentShieldDurability, 80) << "20% of 100 on top of 60";
         }},
    };

    std::vector<std::pair<std::string, float>> announced;
    // The listener writes into a local vector, so it has to be unsubscribed before the test
    // returns.
    auto id = PowerupEventManager::OnPowerupActivated().Subscribe(
        [&](const std::string& name, float seconds) { announced.emplace_back(name, seconds); });
    // These starting values fix the player numbers expected in the table: durability goes from 50
    // to 60 with the heal of 10, then to 80 with the cooldown's 20, and the timer goes from 3 to
    // 2. The cases depend on running in table order.
    player.currentShieldDurability = 50;
    player.shieldRegenTimer = 3;
    for (const Case& c : cases) {
        announced.clear();
        c.effect.Apply(c.target);
        EXPECT_EQ(Count(c.line), 1) << c.line;
        // This must stop the test on a wrong size, because the next lines index the first element.
        ASSERT_EQ(announced.size(), 1u) << c.line;
        EXPECT_EQ(announced[0].first, c.announced.first);
        EXPECT_FLOAT_EQ(announced[0].second, c.announced.second) << c.announced.first;
        c.acted();
    }
    PowerupEventManager::OnPowerupActivated().Unsubscribe(id);

    // Each kind given the object without its component: the turret's three warn, the shield
    // gain says nothing, and none announces itself or acts.
    const struct {
        const PowerupEffect& effect;
        SceneObject& target;
        const char* warning;  // nullptr: silent
    } misses[] = {
        {damage, player.gameObject(), "Target does not have a TowerControl component."},
        {firerate, player.gameObject(), "Target does not have a TowerControl component."},
        {split, player.gameObject(), "Target does not have a TowerControl component."},
        {heal, tower.gameObject(), nullptr},
        {cooldown, tower.gameObject(), "Target does not have a PlayerHealth component."},
    };
    id = PowerupEventManager::OnPowerupActivated().Subscribe(
        [&](const std::string& name, float seconds) { announced.emplace_back(name, seconds); });
    for (const auto& m : misses) {
        announced.clear();
        // The log already holds lines from the first loop, so each miss is judged by how much it
        // grows: by one line for a warning, by none for the silent heal.
        std::size_t lines = engine.console().Lines().size();
        m.effect.Apply(m.target);
        const auto& all = engine.console().Lines();
        ASSERT_EQ(all.size(), lines + (m.warning ? 1 : 0));
        if (m.warning) {
            EXPECT_EQ(all.back().level, LogLevel::Warning);
            EXPECT_EQ(all.back().text, m.warning);
        }
        EXPECT_TRUE(announced.empty());
    }
    PowerupEventManager::OnPowerupActivated().Unsubscribe(id);

    // The turret's boosts last their own durations.
    Run(6.5f);
    // About 6.5 s after the effects were applied, the 3 s and 6 s boosts are over while the 7 s
    // one still runs.
    EXPECT_FLOAT_EQ(tower.fireRate, baseRate + 2) << "the firerate boost runs 7 s";
    EXPECT_EQ(tower.projectileTemplate, Assets().towerBullet) << "the damage boost ran 6 s";
    EXPECT_FALSE(tower.isSplitShotActive());
    // This brings the total to about 7.5 s, past the firerate boost's end, and the rate must
    // return to exactly where it started.
    Run(1.0f);
    EXPECT_FLOAT_EQ(tower.fireRate, baseRate);
}

}  // namespace
