// The turret through the scene's real objects: touch aiming, fire rate, and the three boosts.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/mixer_device.h"
#include "engine/ui/event_system.h"
#include "game/frame/audio_manager.h"
#include "game/platform/audio.h"
#include "game_scene_fixture.h"

using namespace Engine;

namespace {

float HeadYaw(TowerControl& t) {
    return t.turretHead->transform().rotation().YawDegrees();
}

TEST_F(GameSceneTest, TouchAimsWithinSixtyDegreesAndFiresAtFireRate) {
    NoWaves();
    TowerControl& tower = Tower();
    tower.fireRate = 1.0f;
    Vector3 head = tower.turretHead->transform().position();
    struct Case {
        const char* name;
        Vector3 point;
        float yaw;
    } cases[] = {
        {"ahead, 30 degrees right", head + Vector3{10 * std::tan(30 * Mathf::Deg2Rad), 0, 10}, 30},
        {"beside, left", head + Vector3{-12, 0, 0}, -60},
        {"behind, right", head + Vector3{3, 0, -6}, 60},
    };
    for (const auto& c : cases) {
        Touch(Screen(c.point), TouchPhase::Began);
        Run(1.5f);  // the head turns by interpolation; 1.5 s is plenty at rotationSpeed 10
        EXPECT_NEAR(HeadYaw(tower), c.yaw, 1.0f) << c.name;
        Touch(Screen(c.point), TouchPhase::Ended);
        Run(1.0f);
    }

    // A finger held for 2.5 s at fireRate 1 fires at 0, 1 and 2 s (the cooldown had run out).
    Run(5.2f);  // every bullet of the aiming cases is back (5 s lifetime)
    ASSERT_EQ(Pool().activeCount(), 0u);
    Touch(Screen(head + Vector3{0, 0, 10}), TouchPhase::Began);
    Run(2.5f);
    EXPECT_EQ(Pool().activeCount(), 3u);
    // An ended touch does not fire; without a touch nothing fires.
    Touch(Screen(head + Vector3{0, 0, 10}), TouchPhase::Ended);
    Run(1.0f);
    EXPECT_EQ(Pool().activeCount(), 3u);
}

TEST_F(GameSceneTest, EachStepTurnsTheHeadPartWayAlongTheShorterArc) {
    NoWaves();
    TowerControl& tower = Tower();
    Vector3 head = tower.turretHead->transform().position();
    const Vector3 right = head + Vector3{12, 0, 0};  // beyond the limit: the goal is 60
    const Vector3 at30 = head + Vector3{10 * std::tan(30 * Mathf::Deg2Rad), 0, 10};
    struct Case {
        float rotationSpeed;  // times the step of 1/50 s: the interpolation factor
        float from;
        Vector3 point;
        float yaw;  // after one step
    } cases[] = {
        {25, 0, right, 30},   // half way
        {25, -30, at30, 0},   // half way, across the forward axis
        {100, 0, right, 60},  // the factor stops at 1
        {5, 60, right, 60},   // at the goal already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotationSpeed << " from " << c.from);
        tower.rotationSpeed = c.rotationSpeed;
        tower.turretHead->transform().SetRotation(Quaternion::Euler(0, c.from, 0));
        Touch(Screen(c.point), TouchPhase::Began);
        Frame();
        EXPECT_NEAR(HeadYaw(tower), c.yaw, 0.1f);
        Touch(Screen(c.point), TouchPhase::Ended);
        Frame();
    }
}

TEST_F(GameSceneTest, EndedOrCanceledTouchTurnsTheHeadInItsStepButDoesNotFire) {
    NoWaves();
    TowerControl& tower = Tower();
    Vector3 head = tower.turretHead->transform().position();
    for (TouchPhase phase : {TouchPhase::Ended, TouchPhase::Canceled}) {
        tower.turretHead->transform().SetRotation(Quaternion::identity());
        Run(1.0f);  // the cooldown has run out
        ASSERT_LE(tower.fireCooldown, 0);
        Touch(Screen(head + Vector3{10, 0, 10}), phase);
        Frame();
        EXPECT_GT(HeadYaw(tower), 1.0f) << static_cast<int>(phase) << ": turned toward 45";
        EXPECT_EQ(Pool().activeCount(), 0u) << static_cast<int>(phase);
    }
}

TEST_F(GameSceneTest, TouchOverAControlNeitherAimsNorFires) {
    NoWaves();
    engine.SetService(std::make_shared<EventSystem>(engine));
    TowerControl& tower = Tower();
    float yaw = HeadYaw(tower);
    // The pause button sits at canvas (540, 60): screen y counts from the bottom.
    tower.fireCooldown = 0.5f;
    Touch({540, 1920 - 60}, TouchPhase::Began);
    Run(1.0f);
    EXPECT_EQ(Pool().activeCount(), 0u);
    EXPECT_FLOAT_EQ(HeadYaw(tower), yaw);
    EXPECT_LE(tower.fireCooldown, 0) << "the cooldown still runs down";
}

TEST_F(GameSceneTest, DamageBoostSwapsThePoolTemplateAndReactivationRestartsIt) {
    NoWaves();
    TowerControl& tower = Tower();
    ObjectPoolManager& pool = Pool();
    const std::string boosted = Assets().towerBulletBoosted->name() + "(Clone)";
    const std::string normal = Assets().towerBullet->name() + "(Clone)";
    Ref<SceneObject> inFlight(Shoot({20, 1, 0}));  // off to the side, hits nothing
    const std::size_t queued = pool.queuedCount();
    tower.ActivateDamageBoost(Assets().towerBulletBoosted, 5);
    EXPECT_EQ(tower.projectileTemplate, Assets().towerBulletBoosted);
    EXPECT_EQ(pool.queuedCount(), queued) << "each queued bullet is replaced, one for one";
    for (const auto& b : pool.queue()) EXPECT_EQ(b->name(), boosted);
    Run(2.0f);
    tower.ActivateDamageBoost(Assets().towerBulletBoosted, 5);
    EXPECT_EQ(tower.originalProjectileTemplate(), Assets().towerBullet) << "normal saved again";
    Run(4.0f);  // 6 s after the first activation: the second one still runs
    EXPECT_EQ(tower.projectileTemplate, Assets().towerBulletBoosted);
    EXPECT_FALSE(inFlight) << "the normal bullet in flight was replaced on its return after 5 s";
    for (const auto& b : pool.queue()) EXPECT_EQ(b->name(), boosted) << "replaced on its return";
    Run(1.5f);
    EXPECT_EQ(tower.projectileTemplate, Assets().towerBullet);
    EXPECT_FALSE(tower.originalProjectileTemplate());
    for (const auto& b : pool.queue()) EXPECT_EQ(b->name(), normal);
}

TEST_F(GameSceneTest, FirerateBoostKeepsTheFirstAmountAndExtends) {
    TowerControl& tower = Tower();
    float base = tower.fireRate;
    tower.ActivateFirerateBoost(2, 5);
    EXPECT_FLOAT_EQ(tower.fireRate, base + 2);
    Run(2.0f);
    tower.ActivateFirerateBoost(4, 5);
    EXPECT_FLOAT_EQ(tower.fireRate, base + 2) << "a second pickup does not raise it further";
    Run(4.0f);
    EXPECT_FLOAT_EQ(tower.fireRate, base + 2) << "but extends it";
    Run(1.5f);
    EXPECT_FLOAT_EQ(tower.fireRate, base);
    tower.ActivateFirerateBoost(3, 1);  // after the end, a new pickup boosts afresh
    EXPECT_FLOAT_EQ(tower.fireRate, base + 3);
    Run(1.2f);
    EXPECT_FLOAT_EQ(tower.fireRate, base);
}

TEST_F(GameSceneTest, SplitShotFiresVolleysAtOnceSuppressesNormalShotsAndRestarts) {
    NoWaves();
    TowerControl& tower = Tower();
    tower.fireRate = 2.0f;
    // The head is turned by aiming; the side bullets fan out around its yaw.
    tower.turretHead->transform().SetRotation(Quaternion::Euler(0, 30, 0));
    tower.ActivateSplitShot(1.0f, 10);
    EXPECT_TRUE(tower.isSplitShotActive());
    EXPECT_EQ(Pool().activeCount(), 3u) << "the first volley leaves at activation";
    std::vector<float> yaws;
    for (auto* p : engine.FindObjectsOfType<Projectile>(false))
        yaws.push_back(p->transform().rotation().YawDegrees());
    std::sort(yaws.begin(), yaws.end());
    ASSERT_EQ(yaws.size(), 3u);
    EXPECT_NEAR(yaws[0], 20, 0.01f);
    EXPECT_NEAR(yaws[1], 30, 0.01f);
    EXPECT_NEAR(yaws[2], 40, 0.01f);

    // A held finger fires nothing of its own meanwhile.
    Touch(Screen(tower.turretHead->transform().position() + Vector3{0, 0, 10}), TouchPhase::Began);
    Run(0.9f);
    EXPECT_EQ(Pool().activeCount(), 6u) << "volleys at 0 and 0.5 s, no single shots";
    tower.ActivateSplitShot(1.0f, 20);  // restarts with a volley at once
    EXPECT_EQ(Pool().activeCount(), 9u);
    Run(1.1f);
    EXPECT_FALSE(tower.isSplitShotActive());
    std::size_t after = Pool().activeCount();
    Run(0.6f);
    EXPECT_GT(Pool().activeCount(), after) << "normal firing resumes";

    // A split shot of no duration fires nothing and leaves normal firing on.
    Touch({0, 0}, TouchPhase::Ended);
    Frame();
    std::size_t n = Pool().activeCount();
    tower.ActivateSplitShot(0, 10);
    EXPECT_FALSE(tower.isSplitShotActive());
    EXPECT_EQ(Pool().activeCount(), n);
}

TEST_F(GameSceneTest, SplitShotSideBulletsKeepOnlyTheFiringPointsYaw) {
    NoWaves();
    TowerControl& tower = Tower();
    tower.firingPoint->transform().SetRotation(Quaternion::Euler(10, 20, 0));  // tilted down
    tower.ActivateSplitShot(1.0f, 15);
    std::vector<Projectile*> shot = engine.FindObjectsOfType<Projectile>(false);
    ASSERT_EQ(shot.size(), 3u);
    std::vector<float> level;  // yaws of the bullets that fly level
    for (Projectile* p : shot) {
        Transform& t = p->transform();
        if (std::fabs(t.forward().y) < 1e-5f) {
            EXPECT_NEAR(t.up().y, 1, 1e-5f) << "no pitch, no roll";
            level.push_back(t.rotation().YawDegrees());
        } else {
            EXPECT_LT(Quaternion::Angle(t.rotation(), Quaternion::Euler(10, 20, 0)), 0.01f)
                << "the middle bullet takes the firing point's whole rotation";
        }
    }
    std::sort(level.begin(), level.end());
    ASSERT_EQ(level.size(), 2u);
    EXPECT_NEAR(level[0], 5, 0.01f);
    EXPECT_NEAR(level[1], 35, 0.01f);
}

}  // namespace

namespace {

// The game scene after a scene with the named sounds "Fire" and "Explosion" (with `allCues`,
// also "Gunfire" and "Footstep"); the waves are stopped. `withoutPool` builds it with its
// bullet pool switched off.
TowerControl& LoadGameWithSounds(Engine::Engine& engine, bool withoutPool = false,
                                 bool allCues = false) {
    Game::Platform::InstallAudio(engine, nullptr);
    engine.RegisterScene("Sounds", [allCues](Engine::Engine& e) {
        auto& m = e.CreateObject("AudioManager").AddComponent<AudioManager>();
        m.sounds = {{"Fire", AudioClip::Silent("fire", 0.1), 1.0f, false, nullptr, {}},
                    {"Explosion", AudioClip::Silent("boom", 0.3), 1.0f, false, nullptr, {}}};
        if (allCues) {
            m.sounds.push_back(
                {"Gunfire", AudioClip::Silent("gun", 0.1), 1.0f, false, nullptr, {}});
            m.sounds.push_back(
                {"Footstep", AudioClip::Silent("step", 0.1), 1.0f, false, nullptr, {}});
        }
    });
    SetGameDataDirectory(engine, std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay");
    engine.RegisterScene("GameScene", [withoutPool](Engine::Engine& e) {
        Scenes::BuildGameScene(e);
        if (withoutPool) e.FindPath("ObjectPoolManager")->SetActive(false);
    });
    engine.LoadScene("Sounds");
    engine.Tick(0.02f);
    engine.LoadScene("GameScene");
    engine.Tick(0.02f);
    EXPECT_NE(AudioManager::Instance(), nullptr) << "kept from the first scene";
    engine.FindObjectOfType<WaveSpawner>()->StopAllRoutines();
    return *engine.FindObjectOfType<TowerControl>();
}

void HoldFingerAt(Engine::Engine& engine, Vector3 world) {
    Vector3 s = Camera::main()->WorldToScreenPoint(world);
    TouchInput::Of(engine).Feed({0, {s.x, s.y}, TouchPhase::Began});
}

TEST(GameSoundsTest, ShotsAndCuesPlayThroughTheNamedSounds) {
    Engine::Engine engine(5);
    TowerControl* tower = &LoadGameWithSounds(engine);
    tower->fireRate = 1;
    HoldFingerAt(engine, tower->turretHead->transform().position() + Vector3{0, 0, 10});
    for (int i = 0; i < 75; ++i) engine.Tick(0.02f);  // 1.5 s: shots at 0 and 1 s
    EXPECT_EQ(Game::Platform::NullAudio()->CountPlays("fire"), 2u);
    GameplayAudioManager::Instance()->PlayExplosion();
    GameplayAudioManager::Instance()->PlayGunfire();  // not in the table: silent
    EXPECT_EQ(Game::Platform::NullAudio()->CountPlays("boom"), 1u);
    EXPECT_EQ(Game::Platform::NullAudio()->PlaysMade(), 3u);
}

TEST(GameSoundsTest, EachGameplayCuePlaysItsOwnNamedSound) {
    Engine::Engine engine(5);
    LoadGameWithSounds(engine, false, /*allCues=*/true);
    GameplayAudioManager& cues = *GameplayAudioManager::Instance();
    const struct {
        void (GameplayAudioManager::*play)();
        const char* clip;
    } cases[] = {{&GameplayAudioManager::PlayGunfire, "gun"},
                 {&GameplayAudioManager::PlayFootstep, "step"},
                 {&GameplayAudioManager::PlayExplosion, "boom"}};
    for (const auto& c : cases) {
        std::size_t before = Game::Platform::NullAudio()->PlaysMade();
        (cues.*c.play)();
        EXPECT_EQ(Game::Platform::NullAudio()->CountPlays(c.clip), 1u) << c.clip;
        EXPECT_EQ(Game::Platform::NullAudio()->PlaysMade(), before + 1) << c.clip;
    }
}

TEST(GameSoundsTest, WithoutAPoolTheTurretSaysSoAtStartAndStillAimsAndPlaysFire) {
    Engine::Engine engine(5);
    TowerControl& tower = LoadGameWithSounds(engine, /*withoutPool=*/true);
    EXPECT_TRUE(
        engine.console().Contains(LogLevel::Error, "ObjectPoolManager not found in the scene."));
    tower.fireRate = 1;
    Vector3 head = tower.turretHead->transform().position();
    HoldFingerAt(engine, head + Vector3{10, 0, 10});
    for (int i = 0; i < 75; ++i) engine.Tick(0.02f);
    EXPECT_NEAR(HeadYaw(tower), 45, 1.0f);
    EXPECT_EQ(Game::Platform::NullAudio()->CountPlays("fire"), 2u);
    EXPECT_TRUE(engine.FindObjectsOfType<Projectile>(false).empty()) << "no bullet without a pool";
}

}  // namespace
