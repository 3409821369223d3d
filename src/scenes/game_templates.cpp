// Object templates and data assets of the game scene, made once per engine.
#include <cstdlib>

#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "engine/render/render.h"
#include "game/gameplay/data_assets.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/projectile.h"
#include "game/platform/storage.h"
#include "scenes/game_scene.h"
#include "scenes/sounds.h"

using namespace Engine;

namespace {

struct GameAssetsHolder {
    std::filesystem::path dataDir;
    std::shared_ptr<const GameSceneAssets> assets;
};

// One holder per engine, shared by the directory setter and the asset getter; GetGameSceneAssets
// fills `assets` on its first call.
GameAssetsHolder& Holder(::Engine::Engine& e) {
    return e.Static<GameAssetsHolder>();
}

constexpr float kEnemyDestroyDelay = 1.0f;  // seconds a body stays after its death

// Shared recipe for both tower bullets, which differ in damage, colour and kind. The builder
// captures its values by copy, so it does not depend on these parameters outliving the call.
TemplateRef TowerBulletTemplate(std::string name, int damage, Color color, std::string kind,
                                TemplateRef hitEffect) {
    return MakeTemplate(std::move(name), [=](SceneObject& root) {
        root.SetTag("Projectile");
        auto& col = root.AddComponent<SphereCollider>();
        col.radius = 0.3f;
        col.isTrigger = true;
        col.layer = GameLayers::kTowerBullet;
        col.layerMask = GameLayers::kTowerBulletMask;
        auto& p = root.AddComponent<Projectile>();
        // 15 units a second over a 5 second lifetime allows a flight of about 75 units.
        p.speed = 15.0f;
        p.lifetime = 5.0f;
        p.damage = damage;
        p.hitEffectTemplate = hitEffect;
        // Longer than the 0.3 s burst that the HitEffect template sets up, so the particles are
        // not cut short.
        p.hitEffectDuration = 0.5f;
        auto& shape = root.AddComponent<ShapeRenderer>();
        shape.shape = Shape::Sphere;
        shape.size = {0.4f, 0.4f, 0.4f};
        shape.color = color;
        shape.kind = kind;
    });
}

// One controller shared by both enemy kinds. The event strings must match operation names on the
// enemy's components: "PlayFootstep" is answered by the GameplaySoundCues that AddEnemyBody adds.
std::shared_ptr<const AnimatorController> EnemyAnimator() {
    auto walk = std::make_shared<AnimationClip>();
    walk->name = "Walk";
    walk->length = 1.0f;
    walk->loop = true;
    // Steps at 0.25 and 0.75 of a looping 1 s clip fall an even 0.5 s apart, also across the loop,
    // which is more than the 0.3 s gap GameplaySoundCues demands between footsteps.
    walk->events.push_back({0.25f, "PlayFootstep"});  // two steps per stride
    walk->events.push_back({0.75f, "PlayFootstep"});
    auto attack = std::make_shared<AnimationClip>();
    attack->name = "MeleeAttack";
    attack->length = 2.0f;
    attack->loop = true;  // repeats while the enemy stands at the player: one blow per swing
    // The blow falls halfway through the 2 s swing, so an attack broken off in its first second
    // deals no damage.
    attack->events.push_back({1.0f, "DealDamage"});
    auto c = std::make_shared<AnimatorController>();
    c->states.push_back({"Walk", walk, ""});
    c->states.push_back({"Attack", attack, ""});
    c->transitions.push_back({"", "Attack", "MeleeAttack"});
    return c;
}

// Adds what both enemy kinds have in common. It must run before BindDeath, which looks up the
// health, animator, destroyer and sound cues added here.
void AddEnemyBody(SceneObject& root, std::shared_ptr<const AnimatorController> anim,
                  std::shared_ptr<const LootTable> loot, int maxHealth, int score) {
    root.SetTag("Enemy");
    auto& agent = root.AddComponent<NavMeshAgent>();
    agent.speed = 3.5f;
    agent.acceleration = 8.0f;
    agent.radius = 0.5f;
    agent.obstacleAvoidance = AvoidanceQuality::Low;
    auto& col = root.AddComponent<CapsuleCollider>();
    // Centred at height 1 with height 2, the capsule reaches from the object's origin up to y = 2,
    // the same extent as the drawn 1 x 2 x 1 shape.
    col.center = {0, 1, 0};
    col.radius = 0.5f;
    col.height = 2.0f;
    col.isTrigger = true;
    col.layer = GameLayers::kEnemy;
    col.layerMask = GameLayers::kEnemyMask;
    auto& animator = root.AddComponent<Animator>();
    animator.controller = std::move(anim);
    auto& health = root.AddComponent<EnemyHealth>();
    health.maxHealth = maxHealth;
    health.unitScoreValue = score;
    auto& bag = root.AddComponent<LootBag>();
    bag.lootTable = std::move(loot);
    root.AddComponent<EnemyDestroyController>();
    root.AddComponent<Scenes::GameplaySoundCues>();
}

// Wires the health's OnDeath event to the other components of the same enemy. Call it after
// AddEnemyBody and after the AI is added: the AI is looked up once, here, and one added later
// would get no stop listeners.
void BindDeath(SceneObject& root) {
    // Dereferenced without a test, so EnemyHealth must already be on the object.
    auto& health = *root.GetComponent<EnemyHealth>();
    // The listeners hold Refs and test them when they fire, since a component may be gone by then.
    Ref<Animator> animator(root.GetComponent<Animator>());
    Ref<EnemyDestroyController> destroyer(root.GetComponent<EnemyDestroyController>());
    if (auto* melee = root.GetComponent<MeleeEnemyAI>()) {
        Ref<MeleeEnemyAI> m(melee);
        health.OnDeath.AddPersistentListener("StopEnemyMovement", [m] {
            if (m) m->StopEnemyMovement();
        });
    }
    if (auto* ranged = root.GetComponent<RangedEnemyAI>()) {
        Ref<RangedEnemyAI> r(ranged);
        health.OnDeath.AddPersistentListener("StopEnemyMovement", [r] {
            if (r) r->StopEnemyMovement();
        });
        health.OnDeath.AddPersistentListener("StopAttacking", [r] {
            if (r) r->StopAttacking();
        });
    }
    // A dead enemy swings no more: its attack animation (and with it DealDamage) stops.
    health.OnDeath.AddPersistentListener("Animator.enabled", [animator] {
        if (animator) animator->SetEnabled(false);
    });
    // The delay leaves the body in place for a second, while the listeners around this one silence
    // it and play the explosion.
    health.OnDeath.AddPersistentListener("DestroyEnemy", [destroyer] {
        if (destroyer) destroyer->DestroyEnemy(kEnemyDestroyDelay);
    });
    Ref<Scenes::GameplaySoundCues> cues(root.GetComponent<Scenes::GameplaySoundCues>());
    health.OnDeath.AddPersistentListener("PlayExplosion", [cues] {
        if (cues) cues->PlayExplosion();
    });
}

// The first source that applies wins: platform storage, KV_DATA_DIR, KV_SOURCE_DIR from the
// environment, the compiled-in source directory, then a path relative to the working directory. A
// variable that is set but empty counts as unset.
std::filesystem::path DefaultDataDir() {
    if (Game::Platform::HasStorage())
        return Game::Platform::Paths().PackagedDataPath() / "gameplay";
    // KV_DATA_DIR names the data directory itself, KV_SOURCE_DIR its parent: "/a" gives
    // "/a/gameplay" here but "/a/data/gameplay" below.
    if (const char* env = std::getenv("KV_DATA_DIR"); env && *env)
        return std::filesystem::path(env) / "gameplay";
    if (const char* env = std::getenv("KV_SOURCE_DIR"); env && *env)
        return std::filesystem::path(env) / "data" / "gameplay";
#ifdef KV_SOURCE_DIR
    return std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay";
#else
    return std::filesystem::path("data") / "gameplay";
#endif
}

// Builds everything in dependency order: hit effect, bullets, pickups, loot tables, enemies,
// waves. Templates capture what they use by value, so each piece must exist before the one that
// captures it or looks it up by name.
std::shared_ptr<const GameSceneAssets> MakeAssets(::Engine::Engine& e) {
    auto a = std::make_shared<GameSceneAssets>();
    a->hitEffect = MakeTemplate("HitEffect", [](SceneObject& root) {
        auto& p = root.AddComponent<ParticleRenderer>();
        p.color = {1, 0.8f, 0.2f, 1};
        p.duration = 0.3f;
        p.radius = 0.6f;
        p.Play();
        root.AddComponent<ShapeRenderer>().kind = "fx.hit";
    });
    a->towerBullet =
        TowerBulletTemplate("TowerBullet", 1, {1, 0.9f, 0.3f, 1}, "bullet.tower", a->hitEffect);
    a->towerBulletBoosted = TowerBulletTemplate("TowerBulletBoosted", 3, {1, 0.3f, 0.1f, 1},
                                                "bullet.tower.boosted", a->hitEffect);
    // The particles sit on a child object and, unlike those of the hit effect, are not started by
    // this builder.
    a->shieldRipple = MakeTemplate("ShieldRipple", [](SceneObject& root) {
        SceneObject& particles = root.engine().CreateObject("Particles", &root);
        auto& p = particles.AddComponent<ParticleRenderer>();
        p.color = {0.3f, 0.7f, 1, 0.8f};
        p.duration = 1.0f;
        p.radius = 4.0f;
    });
    // A local copy lets the builder capture only this template. Capturing `a` would make the
    // assets own a template that owns the assets, and neither would ever be freed.
    TemplateRef hitEffect = a->hitEffect;
    a->enemyBullet = MakeTemplate("EnemyBullet", [hitEffect](SceneObject& root) {
        root.SetTag("EnemyProjectile");
        auto& col = root.AddComponent<SphereCollider>();
        col.radius =
            0.25f;  // solid: it strikes the shield (ripple) and enters the player's trigger
        col.layer = GameLayers::kEnemyBullet;
        col.layerMask = GameLayers::kEnemyBulletMask;
        root.AddComponent<ProjectileEnemy>().hitEffectTemplate = hitEffect;
        root.AddComponent<Scenes::GameplaySoundCues>().gunfireOnAwake = true;  // the shot
        auto& shape = root.AddComponent<ShapeRenderer>();
        shape.shape = Shape::Sphere;
        shape.size = {0.4f, 0.4f, 0.4f};
        shape.color = {0.9f, 0.2f, 0.9f, 1};
        shape.kind = "bullet.enemy";
    });
    a->enemyAnimator = EnemyAnimator();

    // The names that data files may refer to. The map grows as pickups and enemies are made, and
    // `lookup` sees each addition because it holds the map by reference.
    std::map<std::string, TemplateRef> named = {{"TowerBullet", a->towerBullet},
                                                {"TowerBulletBoosted", a->towerBulletBoosted},
                                                {"EnemyBullet", a->enemyBullet}};
    auto lookup = [&named](std::string_view n) -> TemplateRef {
        auto it = named.find(std::string(n));
        // An unknown name yields null here rather than an exception; the loader that asked decides
        // what that means.
        return it == named.end() ? nullptr : it->second;
    };
    std::filesystem::path dir = Holder(e).dataDir.empty() ? DefaultDataDir() : Holder(e).dataDir;
    // A failure leaves what was loaded before it. If the loot tables throw, effects and pickups
    // stay; if the effects throw, pickups and loot tables stay empty. The templates below are
    // built either way.
    try {
        a->effects = GameplayData::LoadPowerupEffects(dir.string(), lookup);
        for (const auto& [name, effect] : a->effects) {
            // Copies for the builder to keep. An effect called "Heal" becomes the template
            // "Pickup_Heal" with the kind "pickup.Heal".
            PowerupEffectRef fx = effect;
            std::string kind = "pickup." + name;
            TemplateRef t = MakeTemplate("Pickup_" + name, [fx, kind](SceneObject& root) {
                root.SetTag("Powerup");
                auto& col = root.AddComponent<SphereCollider>();
                // Raised by 1 with radius 0.8, the trigger covers heights 0.2 to 1.8 above the
                // pickup's origin.
                col.center = {0, 1, 0};
                col.radius = 0.8f;
                col.isTrigger = true;
                col.layer = GameLayers::kPickup;
                col.layerMask = GameLayers::kPickupMask;
                root.AddComponent<Powerup>().powerupEffect = fx;
                auto& shape = root.AddComponent<ShapeRenderer>();
                shape.shape = Shape::Sphere;
                shape.size = {1, 1, 1};
                shape.color = {0.2f, 1, 0.4f, 1};
                shape.kind = kind;
            });
            // Two keys for one template: `pickups` goes by the bare effect name, `named` by the
            // template's own name.
            a->pickups[name] = t;
            named[t->name()] = t;
        }
        // Loaded after the loop so that loot tables can find the pickup templates through
        // `lookup`.
        a->lootTables = GameplayData::LoadLootTables(dir.string(), lookup);
    } catch (const std::exception& ex) {
        a->loadError = ex.what();
    }

    // Stays null when there is no "EnemyLoot" table or loading failed; the enemies are then built
    // with a null loot table.
    std::shared_ptr<const LootTable> loot;
    if (auto it = a->lootTables.find("EnemyLoot"); it != a->lootTables.end()) loot = it->second;
    auto anim = a->enemyAnimator;
    TemplateRef enemyBullet = a->enemyBullet;
    a->meleeEnemy = MakeTemplate("MeleeEnemy", [anim, loot](SceneObject& root) {
        // Health 2 equals two plain tower bullets of damage 1 and is less than the 3 of one
        // boosted bullet.
        AddEnemyBody(root, anim, loot, 2, 10);
        root.AddComponent<MeleeEnemyAI>();
        BindDeath(root);
        auto& shape = root.AddComponent<ShapeRenderer>();
        shape.shape = Shape::Capsule;
        shape.size = {1, 2, 1};
        shape.color = {0.9f, 0.25f, 0.2f, 1};
        shape.kind = "enemy.melee";
    });
    a->rangedEnemy = MakeTemplate("RangedEnemy", [anim, loot, enemyBullet](SceneObject& root) {
        AddEnemyBody(root, anim, loot, 2, 15);
        SceneObject& fp = root.engine().CreateObject("FiringPoint", &root);
        // At 0.8 ahead, an enemy bullet of radius 0.25 centred here reaches back to 0.55, just
        // clear of the body's 0.5 radius.
        fp.transform().SetLocalPosition({0, 1, 0.8f});
        auto& ai = root.AddComponent<RangedEnemyAI>();
        ai.stoppingDistance = 8.0f;  // stands off and shoots
        ai.projectileTemplate = enemyBullet;
        ai.firingPoint = &fp;
        ai.fireCooldown = 1.5f;
        // Comes after the RangedEnemyAI is added, so that death stops both its movement and its
        // attacks.
        BindDeath(root);
        auto& shape = root.AddComponent<ShapeRenderer>();
        shape.shape = Shape::Capsule;
        shape.size = {1, 2, 1};
        shape.color = {0.95f, 0.6f, 0.1f, 1};
        shape.kind = "enemy.ranged";
    });
    // Waves refer to enemies by name, so both must be in the map before LoadWaves runs.
    named["MeleeEnemy"] = a->meleeEnemy;
    named["RangedEnemy"] = a->rangedEnemy;
    // Skipped after an earlier failure, which also keeps the first error text from being
    // overwritten.
    if (a->loadError.empty()) {
        try {
            a->waves = GameplayData::LoadWaves(dir.string(), lookup);
        } catch (const std::exception& ex) {
            a->loadError = ex.what();
        }
    }
    return a;
}

}  // namespace

// Call this before the first GetGameSceneAssets: assets already built are kept and do not follow a
// later change. An empty path brings back the default directory.
void SetGameDataDirectory(::Engine::Engine& engine, std::filesystem::path dir) {
    Holder(engine).dataDir = std::move(dir);
}

std::filesystem::path GameDataDirectory(::Engine::Engine& engine) {
    return Holder(engine).dataDir.empty() ? DefaultDataDir() : Holder(engine).dataDir;
}

// Builds on the first call and returns the same object afterwards. A result with `loadError` set
// is kept too, so a failed load is not tried again.
const GameSceneAssets& GetGameSceneAssets(::Engine::Engine& engine) {
    GameAssetsHolder& h = Holder(engine);
    if (!h.assets) h.assets = MakeAssets(engine);
    return *h.assets;
}
