// Bullets against enemies and pickups, and enemies against the player, through the scene.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "engine/ui/controls.h"
#include "game_scene_fixture.h"
#include "scenes/game_layers.h"

using namespace Engine;

namespace {

// Makes a table whose one entry is the given pickup, so a test knows what a kill drops. The
// chances are calculated after the entry is in the list, since they are worked out from it.
std::shared_ptr<const LootTable> AlwaysDrops(const TemplateRef& pickup) {
    auto t = std::make_shared<LootTable>();
    t->lootList.push_back({pickup, "always", 1.0f, 0});
    t->CalculateDropChances();
    return t;
}

TEST_F(GameSceneTest, BulletKillsEnemyAtOneHealthReturnsInTheSameStepScoresShakesAndDrops) {
    NoWaves();
    SceneObject& enemy = Spawn(Assets().meleeEnemy, {0, 0, 0});
    Frame();  // its start step sets its health
    auto& health = *enemy.GetComponent<EnemyHealth>();
    // Set after the frame, because the start step would overwrite it with maxHealth.
    health.currentHealth = 1;
    enemy.GetComponent<LootBag>()->lootTable = AlwaysDrops(Assets().pickups.at("HealthBuff"));
    // A Ref turns empty when its object is destroyed. The plain references above cannot be asked
    // once the body is removed, so the last checks go through Refs.
    Ref<SceneObject> enemyRef(enemy);

    SceneObject& bullet = Shoot(enemy.transform().position() + Vector3{0, 1, -3});
    int frames = 0;
    while (!health.isDead() && frames++ < 50) Frame();
    ASSERT_TRUE(health.isDead());
    // Taken right after the hit, because the effect has a short life and could not be found by
    // name later.
    Ref<SceneObject> hitEffect(engine.Find("HitEffect(Clone)"));
    EXPECT_TRUE(hitEffect) << "the hit shows its effect";
    EXPECT_FALSE(bullet.activeSelf());
    ASSERT_FALSE(Pool().queue().empty());
    EXPECT_EQ(Pool().queue().back().get(), &bullet) << "queued again in the step of the hit";
    EXPECT_EQ(Pool().activeCount(), 0u);
    EXPECT_EQ(Game().score, 10);
    EXPECT_EQ(At("Canvas_Game/ScoreText").GetComponent<Text>()->text, "10");
    EXPECT_FLOAT_EQ(CameraShake::Instance()->shakeMagnitude, 0.2f);
    EXPECT_FLOAT_EQ(One<VirtualCamera>().amplitudeGain, 0.2f);
    auto drops = engine.FindGameObjectsWithTag("Powerup");
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->name(), "Pickup_HealthBuff(Clone)");
    EXPECT_LT(Vector3::Distance(drops[0]->transform().position(), enemy.transform().position()),
              0.01f);
    EXPECT_TRUE(enemy.GetComponent<MeleeEnemyAI>()->isDead());

    // A dead body ignores further hits: no second score, shake or loot.
    health.TakeDamage(1);
    EXPECT_EQ(Game().score, 10);
    EXPECT_EQ(engine.FindGameObjectsWithTag("Powerup").size(), 1u);
    // From here on enemy and health may refer to destroyed objects, so only the two Refs are read.
    Run(1.2f);
    EXPECT_FALSE(enemyRef) << "the body is removed a short while after its death";
    EXPECT_FALSE(hitEffect) << "the effect goes after its second";
}

TEST_F(GameSceneTest, HitThatLeavesHealthAboveZeroDoesNotKill) {
    NoWaves();
    SceneObject& enemy = Spawn(Assets().rangedEnemy, {0, 0, 0});
    Frame();
    auto& health = *enemy.GetComponent<EnemyHealth>();
    ASSERT_GT(health.maxHealth, 1);
    EXPECT_EQ(health.currentHealth, health.maxHealth) << "set at start";
    health.currentHealth = 5;
    health.TakeDamage(4);
    EXPECT_FALSE(health.isDead());
    // 5 - 4 = 1 is the lowest health that still counts as alive, so this pins the edge between a
    // hit and a kill.
    EXPECT_EQ(health.currentHealth, 1);
    EXPECT_EQ(Game().score, 0);
}

TEST_F(GameSceneTest, ShotPickupAppliesItsEffectToBothObjectsOnceAndStartsItsTimer) {
    NoWaves();
    PlayerHealth& player = Health();
    // Lowered so that the gain shows: 50 + 30 = 80. A second grant from the other bullet would
    // take it beyond 80.
    player.currentShieldDurability = 50;
    SceneObject& pickup = Spawn(Assets().pickups.at("HealthBuff"), {0, 0, 0});
    Ref<SceneObject> pickupRef(pickup);
    // Two bullets reach it in the same step: the pickup still grants its effect once.
    Shoot({0, 1, -2});
    Shoot({0, 1, -2});
    for (int i = 0; i < 30 && pickupRef; ++i) Frame();
    EXPECT_FALSE(pickupRef) << "gone from the next frame on";
    EXPECT_EQ(player.currentShieldDurability, 80);
    EXPECT_EQ(Count("Activating Health Buff..."), 1);
    SceneObject& timer = At("Canvas_Game/PowerupTimers/HealthTimer");
    EXPECT_TRUE(timer.activeSelf());
    // The fill falls evenly over 5 s, so more than 0.8 means that the timer was started less than
    // a second ago.
    EXPECT_GT(timer.GetComponent<Image>()->fillAmount, 0.8f);
    Run(5.2f);
    EXPECT_FALSE(timer.activeSelf()) << "hidden once its 5 s have run out";

    // A damage pickup reaches the turret's object and the player's: the player lacks a turret.
    Spawn(Assets().pickups.at("DamageBuff"), {0, 0, 0});
    Shoot({0, 1, -2});
    Run(0.5f);
    EXPECT_EQ(Tower().projectileTemplate, Assets().towerBulletBoosted);
    EXPECT_EQ(Count("Damage boost applied to TowerControl."), 1);
    EXPECT_EQ(Count("Target does not have a TowerControl component."), 1);
    SceneObject& damage = At("Canvas_Game/PowerupTimers/DamageTimer");
    EXPECT_TRUE(damage.activeSelf());
    EXPECT_EQ(damage.transform().GetSiblingIndex(), 0) << "a timer coming into view goes first";
}

TEST_F(GameSceneTest, PickupTouchedByAnythingButATowerBulletStays) {
    NoWaves();
    SceneObject& pickup = Spawn(Assets().pickups.at("FirerateBuff"), {0, 0, 0});
    // The enemy stands half a unit from the pickup, close enough to touch it, and is the only
    // thing that does.
    SceneObject& enemy = Spawn(Assets().meleeEnemy, {0, 0, 0.5f});
    (void)enemy;
    Run(0.2f);
    EXPECT_FALSE(pickup.IsDestroyQueued());
    EXPECT_TRUE(engine.FindPath("Pickup_FirerateBuff(Clone)") != nullptr);
}

TEST_F(GameSceneTest, EnemyBulletStrikesTheShieldWithARippleThenDrainsIt) {
    NoWaves();
    PlayerHealth& player = Health();
    Vector3 p = player.transform().position();
    // Aimed at the player from 6 units ahead (its forward is -z).
    engine.Instantiate(*Assets().enemyBullet, p + Vector3{0, 1, 6}, Quaternion::Euler(0, 180, 0));
    Run(1.0f);
    // The shield pays 1 of its 100 and stops the bullet, so the lives below stay at 3.
    EXPECT_EQ(player.currentShieldDurability, 99);
    EXPECT_EQ(player.currentLives, 3);
    EXPECT_GE(Count("An object has collided"), 1);
    ShieldRipples& ripples = One<ShieldRipples>();
    ASSERT_NE(ripples.mat(), nullptr);
    Vector3 c = ripples.mat()->GetVector("_SphereCenter");
    EXPECT_NEAR(c.z, p.z + 4, 0.5f) << "the ripple centres on the strike, at the shield's surface";
    char shown[96];
    // The logged vector has four components with two decimals each, so the expected text has to be
    // built with the same format, its last component being 0.00.
    std::snprintf(shown, sizeof shown, "(%.2f, %.2f, %.2f, %.2f)", c.x, c.y, c.z, 0.0);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Info, shown)) << "the centre read back";
    EXPECT_TRUE(engine.FindGameObjectsWithTag("EnemyProjectile").empty()) << "the bullet is gone";
    ASSERT_EQ(At("Shield").transform().childCount(), 1);
    // The ripple hangs under Shield as an instance whose own first child carries the particle
    // renderer, hence the two steps down.
    auto* ripple = At("Shield")
                       .transform()
                       .GetChild(0)
                       .GetChild(0)
                       .gameObject()
                       .GetComponent<ParticleRenderer>();
    ASSERT_NE(ripple, nullptr);
    EXPECT_TRUE(ripple->isPlaying()) << "the ripple plays where the bullet struck";
    // The strike comes about 0.2 s after the launch: 2 units to the shield at 10 units a second.
    // Its 2 s end near 2.2 s, just before the 1.0 + 1.3 = 2.3 s reached here.
    Run(1.3f);
    EXPECT_EQ(At("Shield").transform().childCount(), 0) << "the ripple goes 2 s after the strike";
}

TEST_F(GameSceneTest, MeleeEnemyWalksToThePlayerAndItsAnimationTakesLives) {
    NoWaves();
    PlayerHealth& player = Health();
    SceneObject& enemy =
        Spawn(Assets().meleeEnemy, player.transform().position() + Vector3{0, 0, 12});
    auto& ai = *enemy.GetComponent<MeleeEnemyAI>();
    // The bound turns an enemy that never arrives into a failed assert instead of an endless loop.
    int frames = 0;
    while (!ai.targetReached() && frames++ < 1000) Frame();
    ASSERT_TRUE(ai.targetReached()) << "it arrives within its stopping distance";
    EXPECT_TRUE(enemy.GetComponent<NavMeshAgent>()->isStopped()) << "arrival stops its agent";
    EXPECT_EQ(Count("MeleeEnemyAI: Performing Attack"), 1);
    Run(1.1f);  // the swing's event, 1 s into its 2 s clip
    EXPECT_EQ(player.currentLives, 2);
    EXPECT_EQ(player.currentShieldDurability, 100) << "blows bypass the shield";
    // The clip repeats every 2 s, so its blows fall 1 s and 3 s after arrival. 1.1 + 2.0 = 3.1 s
    // takes in the second blow but not the one due at 5 s.
    Run(2.0f);
    EXPECT_EQ(player.currentLives, 1) << "the attack animation repeats";
    EXPECT_FLOAT_EQ(player.lowHealthMaterial->GetFloat("_BreathFrequency"), 2.0f);
    EXPECT_EQ(Count("MeleeEnemyAI: Performing Attack"), 1) << "one arrival, one attack start";
    // Killed: it swings no more.
    enemy.GetComponent<EnemyHealth>()->TakeDamage(100);
    // The next blow would have been due 5 s after arrival, and 3.1 + 3.0 = 6.1 s goes past it, so
    // unchanged lives show that death ended the attack.
    Run(3.0f);
    EXPECT_EQ(player.currentLives, 1);
}

TEST_F(GameSceneTest, RangedEnemyFiresOnArrivalThenEveryCooldownUntilItDies) {
    NoWaves();
    PlayerHealth& player = Health();
    player.shieldDurability = player.currentShieldDurability = 1000;  // the shield takes it all
    player.shieldRegenRate = 0;                                       // and keeps the count
    SceneObject& enemy =
        Spawn(Assets().rangedEnemy, player.transform().position() + Vector3{0, 0, 14});
    auto& ai = *enemy.GetComponent<RangedEnemyAI>();
    int frames = 0;
    while (!ai.targetReached() && frames++ < 1000) Frame();
    ASSERT_TRUE(ai.targetReached()) << "it stops within its range of 8";
    EXPECT_TRUE(ai.isAttacking);
    auto shots = [&] {
        // Counts the bullets in flight: one that strikes is destroyed and drops out of the search
        // by tag.
        return static_cast<int>(engine.FindGameObjectsWithTag("EnemyProjectile").size());
    };
    EXPECT_EQ(shots(), 1) << "the first bullet leaves in the frame of arrival";
    Vector3 toPlayer = player.transform().position() - enemy.transform().position();
    // A dot product above 0.9 between unit vectors means less than about 26 degrees off the
    // player.
    EXPECT_GT(Vector3::Dot(enemy.transform().forward(), toPlayer.Normalized()), 0.9f)
        << "it has turned toward the player";
    Run(1.0f);
    EXPECT_EQ(shots(), 0) << "the bullet struck the player";
    EXPECT_EQ(player.currentShieldDurability, 999);
    // Shots leave at 0, 1.5 and 3.0 s after arrival and land 0.7 s later, at 0.7, 2.2 and 3.7 s.
    // By 4.0 s three have landed, so 1000 - 3 = 997, and the shot due at 4.5 s has not been fired.
    Run(3.0f);  // fireCooldown 1.5, 0.7 s of flight: the next two have landed by now
    EXPECT_EQ(player.currentShieldDurability, 997);
    EXPECT_EQ(player.currentLives, 3);
    enemy.GetComponent<EnemyHealth>()->TakeDamage(100);  // its death stops the attack
    Run(3.0f);
    EXPECT_LE(player.currentShieldDurability, 997);
    EXPECT_EQ(shots(), 0);
    // Read only after 3 s without shots, when a bullet that left before the death would have
    // landed. Over the next 2 s the value must not move at all.
    int after = player.currentShieldDurability;
    Run(2.0f);
    EXPECT_EQ(player.currentShieldDurability, after) << "no shots after StopAttacking";
}

TEST_F(GameSceneTest, EnemyBulletThatHitsNothingExpiresAfterItsLifetime) {
    NoWaves();
    Ref<SceneObject> b(
        engine.Instantiate(*Assets().enemyBullet, {10, 1, 10}, Quaternion::Euler(0, 90, 0)));
    // 4.9 s and then 5.1 s bracket the 5 s lifetime, so the bullet goes neither early nor late.
    Run(4.9f);
    EXPECT_TRUE(b);
    Run(0.2f);
    EXPECT_FALSE(b);
    // Two steps of life left: gone once the second step brings it to exactly 0.
    Ref<SceneObject> c(
        engine.Instantiate(*Assets().enemyBullet, {10, 1, 10}, Quaternion::Euler(0, 90, 0)));
    // At 0.02 s a step, the first frame leaves 0.02 s and the second exactly 0. The bullet has to
    // go at 0 and not wait for the counter to turn negative.
    c->GetComponent<ProjectileEnemy>()->lifetimeCounter = 0.04f;
    Frame();
    EXPECT_TRUE(c);
    Frame();
    EXPECT_FALSE(c);
}

}  // namespace

namespace {

TEST_F(GameSceneTest, StandAloneHelpersCountEnemiesAndResetDebugEnemies) {
    NoWaves();
    // A gate that counts enemies walking into it; its line repeats at and below zero.
    SceneObject& gate = engine.CreateObject("Gate");
    gate.transform().SetPosition({0, 0, 0});
    auto& box = gate.AddComponent<BoxCollider>();
    box.size = {4, 4, 4};
    box.isTrigger = true;
    auto& lives = gate.AddComponent<EnemyManager>();
    // Has to be set before the start step runs, because currentLives begins from it: one enemy
    // then gives 2 - 1 = 1.
    lives.maxLives = 2;
    Frame();
    Spawn(Assets().meleeEnemy, {0, 0, 0.5f});
    Run(0.1f);
    EXPECT_EQ(lives.currentLives, 1);
    EXPECT_EQ(Count("Game Over! You have no more lives."), 0) << "one life is left";
    Spawn(Assets().meleeEnemy, {1, 0, 0.5f});
    Spawn(Assets().meleeEnemy, {-1, 0, 0.5f});
    Run(0.1f);
    EXPECT_EQ(lives.currentLives, -1);
    // The two further enemies take the lives from 1 to 0 and then to -1, and each of these steps
    // logs the line, hence 2.
    EXPECT_EQ(Count("Game Over! You have no more lives."), 2);

    // A debug enemy that touches the player goes back to its reset point and costs a life.
    SceneObject& home = engine.CreateObject("Home");
    home.transform().SetPosition({5, 0, 10});
    SceneObject& dbg = engine.CreateObject("DebugEnemy");
    // Placed right on the player, so the two touch as soon as the collider is made.
    dbg.transform().SetPosition(Health().transform().position());
    auto& col = dbg.AddComponent<SphereCollider>();
    col.center = {0, 1, 0};
    dbg.AddComponent<ResetEnemyDebug>().resetPoint = &home;
    Run(0.1f);
    EXPECT_EQ(Count("An Enemy has touched the player"), 1);
    // Exact equality holds because the position is taken over from the reset point and nothing
    // moves the object afterwards.
    EXPECT_EQ(dbg.transform().position(), home.transform().position());
    EXPECT_EQ(Health().currentLives, 2);
}

}  // namespace

namespace {

TEST_F(GameSceneTest, PoolGrowsPastItsSizeAndKeepsEveryBulletItMade) {
    NoWaves();
    ObjectPoolManager& pool = Pool();
    ASSERT_EQ(pool.queuedCount(), 20u);
    // The queue starts with 20 bullets, so the last five shots have to make new ones.
    for (int i = 0; i < 25; ++i) Shoot({20, 1, static_cast<float>(i)});  // misses everything
    EXPECT_EQ(pool.activeCount(), 25u);
    EXPECT_EQ(pool.queuedCount(), 0u);
    Run(4.9f);
    EXPECT_EQ(pool.activeCount(), 25u);
    Run(0.2f);  // the 5 s lifetime is over: every bullet is back
    EXPECT_EQ(pool.activeCount(), 0u);
    EXPECT_EQ(pool.queuedCount(), 25u) << "the pool keeps its largest size";
    // The argument true includes inactive objects. Returned bullets are inactive, so a search
    // without them would miss the whole pool.
    const std::size_t made = engine.FindObjectsOfType<Projectile>(true).size();
    EXPECT_EQ(made, 25u);
    for (int i = 0; i < 25; ++i) Shoot({20, 1, static_cast<float>(i)});
    EXPECT_EQ(engine.FindObjectsOfType<Projectile>(true).size(), made) << "reused, none made";
}

TEST_F(GameSceneTest, AFlightEndsByItsCountdownOrByItsDelayedReturnWhicheverComesFirst) {
    NoWaves();
    ObjectPoolManager& pool = Pool();
    // One row for each way a flight can end. notBack is a time at which the bullet must still fly,
    // and back one by which it must have returned, both counted from the launch.
    struct Case {
        float counter;        // flight left by the countdown, set after the launch
        float notBack, back;  // seconds after the launch
    } cases[] = {
        {0.04f, 0.02f, 0.04f},  // two steps: back once the countdown is at exactly 0
        {100.0f, 4.9f, 5.1f},   // the delayed return after the 5 s lifetime
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        SceneObject& b = Shoot({20, 1, 0});
        // A counter of 100 s cannot run out in this test, so the second row ends by the delayed
        // return alone. A counter of 0.04 s runs out long before that return is due.
        b.GetComponent<Projectile>()->lifetimeCounter = c.counter;
        Run(c.notBack);
        EXPECT_TRUE(b.activeSelf());
        // The second run covers just the rest: 5.1 - 4.9 = 0.2 s, so the two checks lie on either
        // side of the moment of return.
        Run(c.back - c.notBack);
        EXPECT_FALSE(b.activeSelf());
        EXPECT_EQ(pool.activeCount(), 0u);
    }
}

TEST_F(GameSceneTest, PoolHandsBulletsOutInTheOrderTheyCameBackAcrossManyVolleys) {
    NoWaves();
    ObjectPoolManager& pool = Pool();
    // Volleys larger than the first pool, returned in an order of their own, more than once:
    // the queue wraps and grows with bullets still in it.
    for (int volley = 0; volley < 3; ++volley) {
        std::vector<SceneObject*> shot;
        for (int i = 0; i < 45; ++i) shot.push_back(&Shoot({20, 1, static_cast<float>(i)}));
        std::vector<const SceneObject*> returned;
        for (std::size_t i = 0; i < shot.size(); ++i) {
            // 7 and 45 share no factor, so i * 7 modulo 45 reaches each bullet exactly once in a
            // mixed order: 0, 7, 14, up to 42, then 4. A step such as 5 would return some bullets
            // twice and others not at all.
            SceneObject* b = shot[(i * 7) % shot.size()];
            pool.ReturnBullet(*b);
            returned.push_back(b);
        }
        std::vector<const SceneObject*> queued;
        // Walks the queue from front to back, the order in which the next volley will be handed
        // out.
        for (const auto& b : pool.queue()) queued.push_back(b.get());
        EXPECT_EQ(queued, returned) << "volley " << volley;
        ASSERT_EQ(pool.queue().back().get(), returned.back());
    }
    // The first volley brought the pool to 45 bullets, and the two after it were served from those
    // alone.
    EXPECT_EQ(engine.FindObjectsOfType<Projectile>(true).size(), 45u);
}

TEST_F(GameSceneTest, PoolRefusesANullOrUnchangedTemplateAndReplacesNothing) {
    NoWaves();
    ObjectPoolManager& pool = Pool();
    struct Case {
        const char* name;
        TemplateRef to;
        LogLevel level;
        const char* line;
    } cases[] = {
        {"null", nullptr, LogLevel::Error, "Attempted to update the bullet template to null!"},
        {"unchanged", Assets().towerBullet, LogLevel::Info,
         "Bullet template is already set to the new template. No update needed."},
    };
    for (const auto& c : cases) {
        // The bullets are remembered by address and order, so a pool emptied and refilled to the
        // same count would still be noticed.
        std::vector<const SceneObject*> before;
        for (const auto& b : pool.queue()) before.push_back(b.get());
        pool.UpdateBulletTemplate(c.to);
        EXPECT_TRUE(engine.console().Contains(c.level, c.line)) << c.name;
        EXPECT_EQ(pool.bulletTemplate, Assets().towerBullet) << c.name;
        std::vector<const SceneObject*> after;
        for (const auto& b : pool.queue()) after.push_back(b.get());
        EXPECT_EQ(after, before) << c.name << ": the same bullets stay queued";
    }
}

}  // namespace

namespace {

TEST_F(GameSceneTest, TimerRowRestartsCountingTimersInPlaceAndPutsNewOnesFirst) {
    NoWaves();
    PowerupEventManager& events = *PowerupEventManager::Instance();
    SceneObject& damage = At("Canvas_Game/PowerupTimers/DamageTimer");
    SceneObject& firerate = At("Canvas_Game/PowerupTimers/FirerateTimer");
    auto fill = [](SceneObject& o) { return o.GetComponent<Image>()->fillAmount; };

    events.PowerupActivated("Damage", 5);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Info, "On Powerup Damage Activated"));
    EXPECT_TRUE(damage.activeSelf());
    EXPECT_EQ(damage.transform().GetSiblingIndex(), 0);
    Run(2.0f);
    // 2 of 5 s have gone, which leaves 3 / 5 = 0.6.
    EXPECT_NEAR(fill(damage), 0.6f, 0.02f) << "counts down over its 5 s";
    events.PowerupActivated("Firerate", 5);
    EXPECT_EQ(firerate.transform().GetSiblingIndex(), 0) << "one coming into view goes first";
    EXPECT_EQ(damage.transform().GetSiblingIndex(), 1);
    events.PowerupActivated("Damage", 5);
    EXPECT_GT(fill(damage), 0.99f) << "restarted from full";
    EXPECT_EQ(damage.transform().GetSiblingIndex(), 1) << "a counting timer keeps its place";
    Run(4.9f);
    EXPECT_TRUE(damage.activeSelf()) << "the restart runs its whole 5 s";
    // Both timers were started in the same frame, Firerate anew and Damage by its restart, so 4.9
    // + 0.2 = 5.1 s ends both.
    Run(0.2f);
    EXPECT_FALSE(damage.activeSelf());
    EXPECT_FALSE(firerate.activeSelf());
    EXPECT_FLOAT_EQ(fill(damage), 0);
    events.PowerupActivated("Damage", 5);
    EXPECT_TRUE(damage.activeSelf()) << "an expired timer is shown again";
    EXPECT_EQ(damage.transform().GetSiblingIndex(), 0) << "shown again, first";

    // A name without a timer image is logged and shows nothing.
    Run(5.2f);
    events.PowerupActivated("Shield", 3);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Info, "On Powerup Shield Activated"));
    for (SceneObject* t : At("Canvas_Game/PowerupTimers").transform().children())
        EXPECT_FALSE(t->activeSelf()) << t->name();

    // Without a timer row, an effect still takes place.
    At("Canvas_Game/PowerupTimers").SetActive(false);
    Health().currentShieldDurability = 10;
    Assets().effects.at("HealthBuff")->Apply(Health().gameObject());
    EXPECT_EQ(Health().currentShieldDurability, 40);
    EXPECT_FALSE(At("Canvas_Game/PowerupTimers/HealthTimer").activeSelf())
        << "a disabled row no longer listens";
}

}  // namespace

namespace {

TEST_F(GameSceneTest, EnemyBulletPassesAllButThePlayerTagAndShieldRipplesOnlyForItsBullets) {
    NoWaves();
    struct Case {
        const char* tag;
        bool withHealth;
        bool consumed;  // the bullet is gone and its hit effect made
    } cases[] = {{"Enemy", false, false}, {"Untagged", false, false}, {"Player", false, true}};
    float x = 8;
    for (const auto& c : cases) {
        x += 4;  // each case in its own lane, clear of the shield
        SceneObject& target = engine.CreateObject(std::string("Target_") + c.tag);
        target.SetTag(c.tag);
        target.transform().SetPosition({x, 1, 0});
        auto& box = target.AddComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
        // Counted before the launch, so a rise can only come from this bullet's flight. A bullet
        // that passes through must leave the number as it was.
        std::size_t effects = engine.FindObjectsOfType<ParticleRenderer>(false).size();
        Ref<SceneObject> bullet(
            engine.Instantiate(*Assets().enemyBullet, {x, 1, 4}, Quaternion::Euler(0, 180, 0)));
        // The bullet flies from z = 4 to z = -2, past the far face of the box at z = -1, so one
        // that is still there has crossed the whole target.
        Run(0.6f);  // 6 units of flight: through the target
        EXPECT_EQ(!bullet, c.consumed) << c.tag;
        EXPECT_EQ(engine.FindObjectsOfType<ParticleRenderer>(false).size() > effects, c.consumed)
            << c.tag << ": the hit effect";
        // A bullet that passed through would fly on and could disturb a later case.
        if (bullet) engine.Destroy(*bullet);
    }
    // The target tagged "Player" has no PlayerHealth, so its bullet was spent without costing the
    // real player anything.
    EXPECT_EQ(Health().currentShieldDurability, 100) << "no PlayerHealth was hit";

    // A player object with two colliders in the bullet's way is struck once: its first contact
    // spends the bullet.
    x += 4;
    SceneObject& twin = engine.CreateObject("TwoColliders");
    twin.SetTag("Player");
    twin.transform().SetPosition({x, 1, 0});
    for (int i = 0; i < 2; ++i) {
        auto& box = twin.AddComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
    }
    auto& twinHealth = twin.AddComponent<PlayerHealth>();
    Frame();  // its start step fills its shield
    engine.Instantiate(*Assets().enemyBullet, {x, 1, 4}, Quaternion::Euler(0, 180, 0));
    Run(0.6f);
    // One strike gives 100 - 1 = 99. Counting both colliders would give 98.
    EXPECT_EQ(twinHealth.currentShieldDurability, 99);

    // A solid object that is no enemy bullet: logged, no ripple.
    int collided = Count("An object has collided");
    SceneObject& rock = engine.CreateObject("Rock");
    // With its radius of 0.5 the rock reaches from 3.7 to 4.7 units off the player, across the
    // shield's surface at about 4.
    rock.transform().SetPosition(Health().transform().position() + Vector3{0, 1, 4.2f});
    rock.AddComponent<SphereCollider>().radius = 0.5f;
    Run(0.1f);
    // The rock stays in contact for five frames but adds a single line, so only the start of a
    // contact is reported.
    EXPECT_EQ(Count("An object has collided"), collided + 1);
    EXPECT_EQ(At("Shield").transform().childCount(), 0) << "no ripple";
}

}  // namespace

namespace {

TEST_F(GameSceneTest, EnemyReportsEachArrivalOnceAndAttacksAgainOnlyAfterItsCooldown) {
    NoWaves();
    struct Case {
        float attackCooldown;
        int attacks;  // after the second arrival
    } cases[] = {{100.0f, 1}, {0.1f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attackCooldown);
        PlayerHealth& player = Health();
        // The enemy keeps landing blows while the test waits, so the player gets lives that cannot
        // run out here.
        player.currentLives = 1000;
        SceneObject& playerObj = player.gameObject();
        // The case before this one moved the player away, so each case puts it back before the
        // enemy sets out.
        playerObj.transform().SetPosition({0, 0, -16});
        SceneObject& enemy = Spawn(Assets().meleeEnemy, {0, 0, -4});
        auto& ai = *enemy.GetComponent<MeleeEnemyAI>();
        ai.attackCooldown = c.attackCooldown;
        // The console keeps the lines of the first case, so the second has to count from here and
        // not from zero.
        const int before = Count("MeleeEnemyAI: Performing Attack");
        int frames = 0;
        while (!ai.targetReached() && frames++ < 1000) Frame();
        ASSERT_TRUE(ai.targetReached());
        Run(1.0f);
        EXPECT_EQ(Count("MeleeEnemyAI: Performing Attack"), before + 1) << "once while it stays";
        // The player moves off: out of range, the enemy walks again and arrives anew.
        playerObj.transform().SetPosition({9, 0, -16});
        Run(0.1f);
        EXPECT_FALSE(ai.targetReached());
        EXPECT_FALSE(enemy.GetComponent<NavMeshAgent>()->isStopped()) << "it walks again";
        frames = 0;
        while (!ai.targetReached() && frames++ < 1000) Frame();
        ASSERT_TRUE(ai.targetReached());
        // With a cooldown of 100 s the second arrival comes too early and the count stays at one;
        // with 0.1 s it has long passed and a second attack starts.
        EXPECT_EQ(Count("MeleeEnemyAI: Performing Attack"), before + c.attacks);
        engine.Destroy(enemy);
        Frame();
    }
}

}  // namespace

namespace {

TEST(BulletPoolTest, WithoutATemplateThePoolIsEmptyAndRefusesToMakeABullet) {
    Engine::Engine engine;
    auto& pool = engine.CreateObject("Pool").AddComponent<ObjectPoolManager>();
    EXPECT_EQ(pool.queuedCount(), 0u);
    // With no template there is nothing to copy, so the pool throws instead of handing out an
    // empty reference. The check after it shows that the failed call is not counted as an active
    // bullet.
    EXPECT_THROW(pool.GetBullet({0, 0, 0}, Quaternion::identity()), std::logic_error);
    EXPECT_EQ(pool.activeCount(), 0u);
}

}  // namespace

namespace {

// A component that reacts to contacts hears them on an object of any layer: scene data may put
// it anywhere, and the layers only keep apart what nothing reacts to. Each placement runs with
// the component on the object before its collider is made, and added to it later.
TEST_F(GameSceneTest, ContactComponentsHearTheirPartnersOnObjectsOfEveryLayer) {
    NoWaves();
    namespace L = GameLayers;
    using Make = std::function<Ref<SceneObject>(Vector3 at)>;
    const Make enemy = [this](Vector3 at) {
        return Ref<SceneObject>(&Spawn(Assets().meleeEnemy, at));
    };
    const Make towerBullet = [this](Vector3 at) { return Ref<SceneObject>(&Shoot(at)); };
    const Make enemyBullet = [this](Vector3 at) {
        return Ref<SceneObject>(
            &engine.Instantiate(*Assets().enemyBullet, at, Quaternion::identity()));
    };
    // An object on the enemy layer tagged "Player": the enemy bullet and the debug enemy seek it.
    const Make taggedPlayer = [this](Vector3 at) {
        SceneObject& o = engine.CreateObject("PlayerOnEnemyLayer");
        o.SetTag("Player");
        o.transform().SetPosition(at);
        auto& c = o.AddComponent<SphereCollider>();
        c.isTrigger = true;
        c.layer = L::kEnemy;
        c.layerMask = L::kEnemyMask;
        return Ref<SceneObject>(&o);
    };
    // A host that has gone gives 0, which cannot be mistaken for the 4 that livesFell expects.
    const auto lives = [](const Ref<SceneObject>& host) {
        return host ? host->GetComponent<EnemyManager>()->currentLives : 0;
    };
    struct Placement {
        const char* name;
        std::uint8_t layer;  // the host's layer, with that layer's mask
        std::uint32_t mask;
        bool solid;  // the host's collider is no trigger (a collision, not a trigger contact)
        std::function<void(SceneObject& host)> add;
        Make partner;
        // Whether the host's component reacted; a reference is empty once its object is gone.
        std::function<bool(const Ref<SceneObject>& host, const Ref<SceneObject>& partner)> reacted;
    };
    // One enemy takes 5 to 4. livesFell asks for exactly 4, so a contact counted twice fails as
    // well as one not heard.
    const auto addLives = [](SceneObject& h) { h.AddComponent<EnemyManager>().maxLives = 5; };
    const auto livesFell = [&](const Ref<SceneObject>& h, const Ref<SceneObject>&) {
        return lives(h) == 4;
    };
    const Placement placements[] = {
        {"EnemyManager on the shield's layer", L::kShield, L::kShieldMask, false, addLives, enemy,
         livesFell},
        {"EnemyManager on an enemy", L::kEnemy, L::kEnemyMask, false, addLives, enemy, livesFell},
        {"EnemyManager on a pickup", L::kPickup, L::kPickupMask, false, addLives, enemy, livesFell},
        {"Projectile on the shield's layer", L::kShield, L::kShieldMask, false,
         [](SceneObject& h) {
             // A speed of 0 keeps the host in place so that its partner meets it, and a damage of
             // 2 shows in the enemy as maxHealth - 2.
             auto& p = h.AddComponent<Projectile>();
             p.speed = 0;
             p.damage = 2;
         },
         enemy,
         [](const Ref<SceneObject>& h, const Ref<SceneObject>& e) {
             const EnemyHealth* health = e ? e->GetComponent<EnemyHealth>() : nullptr;
             // A projectile that has hit is switched off and not destroyed, so the host must still
             // exist and be inactive.
             return h && !h->activeSelf() && health &&
                    health->currentHealth == health->maxHealth - 2;
         }},
        {"Powerup on an enemy bullet's layer", L::kEnemyBullet, L::kEnemyBulletMask, false,
         [](SceneObject& h) { h.AddComponent<Powerup>(); }, towerBullet,
         [](const Ref<SceneObject>& h, const Ref<SceneObject>&) { return !h; }},
        {"ShieldRipples on an enemy", L::kEnemy, L::kEnemyMask, true,
         [this](SceneObject& h) {
             h.AddComponent<ShieldRipples>().ripplesFX = Assets().shieldRipple;
         },
         enemyBullet,
         [](const Ref<SceneObject>& h, const Ref<SceneObject>&) {
             return h && h->GetComponent<ShieldRipples>()->mat() != nullptr;
         }},
        {"ResetEnemyDebug on an enemy, the player on the enemy layer", L::kEnemy, L::kEnemyMask,
         false, [](SceneObject& h) { h.AddComponent<ResetEnemyDebug>(); }, taggedPlayer,
         [this](const Ref<SceneObject>&, const Ref<SceneObject>&) {
             return Count("An Enemy has touched the player") > 0;
         }},
    };
    float x = 8;
    for (const Placement& c : placements)
        for (bool late : {false, true}) {
            const std::string name = std::string(c.name) + (late ? ", added later" : "");
            x += 6;  // each case in its own lane, clear of the shield and the others
            const Vector3 at{x, 1, 0};
            // The last placement looks for a logged line. Without the clear, the line of its first
            // run would let the run with the late component pass unheard.
            engine.console().ClearLines();
            SceneObject& host = engine.CreateObject("Host");
            host.transform().SetPosition(at);
            auto& col = host.AddComponent<SphereCollider>();
            col.isTrigger = !c.solid;
            col.layer = c.layer;
            col.layerMask = c.mask;
            Ref<SceneObject> hostRef(&host);
            if (!late) c.add(host);
            // This frame splits the two variants: the component is there before the collider is
            // made, or is added to an object whose collider already exists.
            Frame();  // the collider is made
            if (late) c.add(host);
            Ref<SceneObject> partner = c.partner(at);
            Run(0.1f);
            EXPECT_TRUE(c.reacted(hostRef, partner)) << name;
            // Either object may have been destroyed by its own reaction, so both Refs are asked
            // before use. The frame after that completes the destruction before the next case.
            if (partner) engine.Destroy(*partner);
            if (hostRef) engine.Destroy(*hostRef);
            Frame();
        }
}

// An object that becomes the player later is met by what seeks the player, on any layer.
TEST_F(GameSceneTest, AnObjectRetaggedPlayerIsHitByEnemyBullets) {
    NoWaves();
    SceneObject& target = engine.CreateObject("Target");
    target.transform().SetPosition({12, 1, 0});
    auto& box = target.AddComponent<BoxCollider>();
    box.size = {2, 2, 2};
    box.isTrigger = true;
    box.layer = GameLayers::kEnemy;
    box.layerMask = GameLayers::kEnemyMask;
    Frame();  // its collider is made while it is no player
    // The same collider is used for both tags. Going from "Player" back to "Enemy" shows that the
    // current tag decides, and not one remembered from an earlier hit.
    for (const char* tag : {"Player", "Enemy"}) {
        target.SetTag(tag);
        Ref<SceneObject> bullet(
            &engine.Instantiate(*Assets().enemyBullet, {12, 1, 4}, Quaternion::Euler(0, 180, 0)));
        Run(0.6f);  // 6 units of flight: through the target
        // The string_view makes this a comparison of text; two const char pointers would be
        // compared by address.
        EXPECT_EQ(!bullet, std::string_view(tag) == "Player") << tag;
        if (bullet) engine.Destroy(*bullet);
    }
}

// A bare scene: the player (tagged, with health and a 2 x 2 x 2 box) at the origin, and an
// enemy of kind `AI` without a navigation agent at `at`, so only the code under test turns it.
template <class AI>
AI& BareEnemy(Engine::Engine& engine, Vector3 at) {
    SceneObject& player = engine.CreateObject("Player");
    player.SetTag("Player");
    player.AddComponent<BoxCollider>().size = {2, 2, 2};
    player.AddComponent<PlayerHealth>();
    SceneObject& enemy = engine.CreateObject("Enemy");
    enemy.transform().SetPosition(at);
    // The engine owns the component, so the returned reference is good only while that engine
    // lives.
    return enemy.AddComponent<AI>();
}

TEST(BareEnemyTest, ArrivalCountsFromTheStoppingDistanceItself) {
    struct Case {
        // The distance is measured to the box's face: 3.0 - 1 = 2.0 is just within the stopping
        // distance, and 3.01 - 1 = 2.01 is just outside it.
        float x;  // the box's face is at x = 1; the stopping distance is 2
        bool arrives;
    } cases[] = {{3.0f, true}, {3.01f, false}};
    for (const auto& c : cases) {
        Engine::Engine engine(1);
        MeleeEnemyAI& ai = BareEnemy<MeleeEnemyAI>(engine, {c.x, 0, 0});
        // One tick is enough, because the start step and the first update both fall in it.
        engine.Tick(0.02f);
        EXPECT_EQ(ai.targetReached(), c.arrives) << c.x;
    }
}

TEST(BareEnemyTest, RangedEnemyTurnsTowardThePlayerByFiveTimesTheFrameTime) {
    Engine::Engine engine(1);
    RangedEnemyAI& ai = BareEnemy<RangedEnemyAI>(engine, {10, 0, 0});  // facing +z, 90 degrees off
    auto off = [&] {
        float dot = Vector3::Dot(ai.transform().forward(), Vector3{-1, 0, 0});
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // NaN, hence the clamp.
        return std::acos(std::clamp(dot, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    };
    // The turn covers 5 x 0.02 = 0.1 of the remaining angle in each frame: 90 - 9 = 81 degrees
    // after the first.
    engine.Tick(0.02f);
    EXPECT_NEAR(off(), 81, 0.5f) << "a tenth of the way in a frame of 1/50 s";
    // After 50 frames in all, 90 x 0.9^50 is about 0.46 degrees, below the limit of 1 but never
    // quite 0.
    for (int i = 0; i < 49; ++i) engine.Tick(0.02f);
    EXPECT_LT(off(), 1.0f);
    EXPECT_FALSE(ai.targetReached()) << "it turns before it arrives";
}

TEST(BareEnemyTest, RangedEnemyStartsAnAttackOnArrivalOnlyOnceItsCooldownHasPassed) {
    Engine::Engine engine(1);
    RangedEnemyAI& ai = BareEnemy<RangedEnemyAI>(engine, {3, 0, 0});
    ai.attackCooldown = 1.5f;
    SceneObject& player = *engine.FindWithTag("Player");
    engine.Tick(0.02f);
    ASSERT_TRUE(ai.isAttacking) << "arrived in its first frame";
    // The timer is set to 1.5 on arrival and runs down already in that same frame: 1.5 - 0.02 =
    // 1.48.
    EXPECT_NEAR(ai.attackTimer, 1.48f, 1e-4f);
    player.transform().SetPosition({-20, 0, 0});
    // 25 frames away and the one of the return take 26 x 0.02 = 0.52 s from 1.48 and leave 0.96. A
    // new attack would have set the timer back to 1.48.
    for (int i = 0; i < 25; ++i) engine.Tick(0.02f);
    ASSERT_FALSE(ai.targetReached());
    player.transform().SetPosition({0, 0, 0});
    engine.Tick(0.02f);
    ASSERT_TRUE(ai.targetReached());
    EXPECT_NEAR(ai.attackTimer, 0.96f, 1e-3f) << "0.96 s of its cooldown left: no new attack";
}

}  // namespace
