/*
 * Keeps tower bullets in a queue for reuse and runs each bullet's flight from launch to return.
 * GetBullet places and activates a bullet, and the caller then hands it its links through
 * Initialize. The bullet moves in the fixed step until it hits something or its lifetime ends, and
 * ReturnToPool passes it back to ReturnBullet. Pool and bullet share activeSlot_, which lets the
 * pool drop a bullet from its active list without a search.
 */
#include "game/gameplay/projectile.h"

#include <stdexcept>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/physics/components.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/powerups.h"
#include "game/gameplay/tower_control.h"

// ---------------------------------------------------------------- ObjectPoolManager

namespace {
// Whether `name` reads "<template>(Clone)", without building that text on every return.
bool IsCloneOf(std::string_view name, std::string_view templateName) {
    constexpr std::string_view kClone = "(Clone)";
    // Comparing the length first keeps the two parts from overlapping: for "Bullet" only a
    // 13-character name, 6 plus 7, can match.
    return name.size() == templateName.size() + kClone.size() && name.starts_with(templateName) &&
           name.ends_with(kClone);
}
}  // namespace

void ObjectPoolManager::Awake() {
    bulletPool.clear();
    activeBullets.clear();
    InitializePool();
}

// Dereferences bulletTemplate, so callers must make sure it is set first.
Engine::SceneObject& ObjectPoolManager::MakeInactive() {
    Engine::SceneObject& b = gameObject().engine().Instantiate(*bulletTemplate);
    b.SetActive(false);
    return b;
}

void ObjectPoolManager::InitializePool() {
    if (!bulletTemplate) return;
    for (int i = 0; i < poolSize; ++i) bulletPool.emplace_back(MakeInactive());
}

Engine::SceneObject& ObjectPoolManager::GetBullet(Engine::Vector3 position,
                                                  Engine::Quaternion rotation) {
    Engine::SceneObject* bullet = nullptr;
    while (!bullet && !bulletPool.empty()) {  // skip entries destroyed by scene logic
        bullet = bulletPool.front().get();
        bulletPool.pop_front();
    }
    if (!bullet) {
        if (!bulletTemplate)
            throw std::logic_error("ObjectPoolManager on " + gameObject().name() +
                                   " has no bullet template");
        bullet = &gameObject().engine().Instantiate(*bulletTemplate);
    }
    // The pose is set before activation, so the bullet does not become active at the spot where
    // its last flight ended.
    bullet->transform().SetPositionAndRotation(position, rotation);
    bullet->SetActive(true);
    activeBullets.emplace_back(bullet);
    // The size after the append equals the index plus one, which leaves 0 free to mean "not in the
    // list".
    if (auto* p = bullet->GetComponent<Projectile>()) p->activeSlot_ = activeBullets.size();
    return *bullet;
}

void ObjectPoolManager::Untrack(Engine::SceneObject& bullet) {
    auto* p = bullet.GetComponent<Projectile>();
    if (!p || p->activeSlot_ == 0 || p->activeSlot_ > activeBullets.size() ||
        activeBullets[p->activeSlot_ - 1].get() != &bullet) {
        // The slot does not point at this bullet, so the whole list is searched and dead entries
        // go too. This shifts later entries without updating their slots; the test above notices
        // such a stale slot and sends that bullet here as well.
        std::erase_if(activeBullets, [&](const auto& r) { return r.get() == &bullet || !r; });
    } else {
        std::size_t i = p->activeSlot_ - 1;
        // The last entry fills the gap, so removal takes constant time. With four bullets and slot
        // 2, the entry at index 3 moves to index 1 and its slot becomes 2. If the bullet was
        // itself last, nothing is left to renumber.
        activeBullets[i] = activeBullets.back();
        activeBullets.pop_back();
        if (i < activeBullets.size())
            if (auto* moved =
                    activeBullets[i] ? activeBullets[i]->GetComponent<Projectile>() : nullptr)
                moved->activeSlot_ = i + 1;
    }
    if (p) p->activeSlot_ = 0;
}

void ObjectPoolManager::ReturnBullet(Engine::SceneObject& bullet) {
    bullet.SetActive(false);
    Untrack(bullet);
    Engine::SceneObject* queued = &bullet;
    // A bullet whose name does not match the current template was made before a switch. It is
    // destroyed and a fresh inactive one takes its place in the queue, so the pool does not
    // shrink.
    if (bulletTemplate && !IsCloneOf(bullet.name(), bulletTemplate->name())) {
        gameObject().engine().Destroy(bullet);
        queued = &MakeInactive();
    }
    bulletPool.emplace_back(queued);
}

void ObjectPoolManager::UpdateBulletTemplate(Engine::TemplateRef newBulletTemplate) {
    Engine::Engine& e = gameObject().engine();
    if (!newBulletTemplate) {
        e.console().Error("Attempted to update the bullet template to null!");
        return;
    }
    if (newBulletTemplate == bulletTemplate) {
        e.console().Info("Bullet template is already set to the new template. No update needed.");
        return;
    }
    // Set before the loop because MakeInactive builds from this member.
    bulletTemplate = std::move(newBulletTemplate);
    std::size_t count = bulletPool.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied before pop_front, which overwrites the slot. Each turn removes one entry and adds
        // one, so 20 queued bullets stay 20 and the ring need not grow.
        Engine::Ref<Engine::SceneObject> old = bulletPool.front();
        bulletPool.pop_front();
        if (old) e.Destroy(*old);
        bulletPool.emplace_back(MakeInactive());
    }
}

// ---------------------------------------------------------------- Projectile

void Projectile::Initialize(PlayerHealth* health, TowerControl* tower, ObjectPoolManager* pool) {
    playerHealth = health;
    towerControl = tower;
    poolManager = pool;
}

// Runs inside GetBullet, before the tower calls Initialize, so it must not rely on the links to
// player, tower or pool.
void Projectile::OnEnable() {
    lifetimeCounter = lifetime;
    originalDamage = damage;
    Invoke("ReturnToPool", lifetime);
}

void Projectile::OnDisable() {
    damage = originalDamage;
    // Without this, a call left from an earlier flight could end the next one early. With a
    // lifetime of 5, a bullet that hits at 1 second and is fired again at 2 would vanish after
    // only 3.
    CancelInvoke();
}

void Projectile::FixedUpdate() {
    float dt = gameObject().engine().time().deltaTime;
    transform().Translate(transform().forward() * (speed * dt));
    lifetimeCounter -= dt;
    if (lifetimeCounter <= 0) ReturnToPool();
}

// Invoke finds this method by its name as text, so a rename must also change the string in
// OnEnable and the KV_OP entry.
void Projectile::ReturnToPool() {
    if (poolManager)
        poolManager->ReturnBullet(gameObject());
    else
        gameObject().SetActive(false);
}

std::span<const std::string_view> Projectile::ContactTags() const {
    static constexpr std::string_view kTags[] = {"Enemy", "Powerup"};
    return kTags;
}

void Projectile::OnTriggerEnter(Engine::Collider& other) {
    Engine::SceneObject& hit = other.gameObject();
    if (hit.CompareTag("Enemy")) {
        if (auto* health = hit.GetComponent<EnemyHealth>()) health->TakeDamage(damage);
        TriggerHitEffect();
    } else if (hit.CompareTag("Powerup")) {
        auto* pickup = hit.GetComponent<Powerup>();
        // TryConsume comes last because it marks the pickup as used; one without an effect is left
        // unmarked. The effect is then offered to both the tower and the player, since each kind
        // looks for its own component.
        if (pickup && pickup->powerupEffect && pickup->TryConsume()) {
            if (towerControl) pickup->powerupEffect->Apply(towerControl->gameObject());
            if (playerHealth) pickup->powerupEffect->Apply(playerHealth->gameObject());
        }
    } else {
        return;
    }
    gameObject().SetActive(false);
    ReturnToPool();
}

void Projectile::TriggerHitEffect() {
    if (!hitEffectTemplate) return;
    Engine::Engine& e = gameObject().engine();
    Engine::SceneObject& fx =
        e.Instantiate(*hitEffectTemplate, transform().position(), Engine::Quaternion::identity());
    e.Destroy(fx, hitEffectDuration);
}
