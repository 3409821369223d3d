/*
 * Runs enemies from approach to death. EnemyAI steers to the nearest point of the player's
 * collider and calls the OnTargetReached hook on arrival, where the melee and ranged classes start
 * an attack if their cooldown allows. Damage reaches PlayerHealth by two routes: melee blows take
 * lives directly, while projectiles go through the shield first. EnemyHealth counts hits and on
 * death stops the AI, then notifies listeners, the camera, the score and the loot bag. The
 * remaining classes are trigger-driven or event-driven helpers.
 */
#include "game/gameplay/enemies.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "game/gameplay/effects.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/loot.h"
#include "game/gameplay/player_health.h"

// ---------------------------------------------------------------- EnemyAI

namespace {
// With the default reach of 2.0 the agent is told to stop at 1.75, while Update still tests
// against 2.0.
constexpr float kArrivalMargin = 0.25f;  // world units
}

void EnemyAI::Start() {
    Engine::Engine& e = gameObject().engine();
    agent = gameObject().GetComponent<Engine::NavMeshAgent>();
    // The crowd halts an agent by its path length to the last destination it took (renewed
    // only when the target moves more than a few centimetres); a little short of the reach,
    // so that a halted enemy is always within it and never stands just outside for good.
    if (agent) agent->stoppingDistance = std::max(0.0f, stoppingDistance - kArrivalMargin);
    Engine::SceneObject* player = e.FindWithTag("Player");
    if (!player) {
        e.console().Error("EnemyAI: No SceneEntity found with the tag 'Player'.");
        return;
    }
    target = player;
    targetCollider = player->GetComponent<Engine::Collider>();
    // Without a collider there is no point to steer to or measure from, so Update stays idle for
    // this enemy.
    if (!targetCollider) {
        e.console().Error("EnemyAI: Target object does not have a Collider.");
        return;
    }
    if (agent) agent->SetDestination(targetCollider->ClosestPoint(transform().position()));
}

// Distance is measured to the closest point of the collider, not to the player's origin, so reach
// does not depend on how large the player is. The hook runs once per arrival; the player must
// leave the reach and be caught again before it runs another time.
void EnemyAI::Update() {
    if (isDead_ || !target || !targetCollider) return;
    Engine::Vector3 pos = transform().position();
    Engine::Vector3 p = targetCollider->ClosestPoint(pos);
    // The destination follows the player only while the enemy is still on its way.
    if (!targetReached_ && agent) agent->SetDestination(p);
    float d = Engine::Vector3::Distance(pos, p);
    if (d <= stoppingDistance) {
        if (!targetReached_) {
            // The hook runs before the flag is set, so targetReached() still reads false inside
            // it.
            OnTargetReached();
            targetReached_ = true;
            if (agent) agent->SetStopped(true);
        }
    } else {
        targetReached_ = false;
        if (agent) agent->SetStopped(false);
    }
}

void EnemyAI::StopMovement() {
    // Looks the agent up again in case the enemy is stopped before Start has fetched it.
    if (!agent) agent = gameObject().GetComponent<Engine::NavMeshAgent>();
    if (!agent) {
        gameObject().engine().console().Warning("PathWalker is missing on " + gameObject().name());
        return;
    }
    agent->SetStopped(true);
    // Makes Update return at once; otherwise the next frame out of reach would call
    // SetStopped(false) and set the body walking.
    isDead_ = true;
}

// ---------------------------------------------------------------- MeleeEnemyAI

void MeleeEnemyAI::Start() {
    EnemyAI::Start();
    animator = gameObject().GetComponent<Engine::Animator>();
    Engine::SceneObject* player = gameObject().engine().FindWithTag("Player");
    if (player) forcefieldHealth = player->GetComponent<PlayerHealth>();
    if (!forcefieldHealth)
        gameObject().engine().console().Error(
            "MeleeEnemyAI: No PlayerHealth component found on target with tag 'Player'.");
}

void MeleeEnemyAI::Update() {
    // The base runs first, so an arrival is judged by the timer as it stood before this frame's
    // time is taken off.
    EnemyAI::Update();
    attackTimer -= gameObject().engine().time().deltaTime;
}

void MeleeEnemyAI::OnTargetReached() {
    if (attackTimer <= 0) {
        PerformAttack();
        attackTimer = attackCooldown;
    }
}

void MeleeEnemyAI::PerformAttack() {
    gameObject().engine().console().Info("MeleeEnemyAI: Performing Attack");
    // This starts the animation and does no damage itself; the blow lands when the animation's
    // event calls DealDamage.
    if (animator) animator->SetTrigger("MeleeAttack");
}

void MeleeEnemyAI::DealDamage() {
    // Takes lives directly, so a melee blow ignores the shield.
    if (forcefieldHealth) forcefieldHealth->DecreaseLives(damageToBeDealt);
}

// ---------------------------------------------------------------- RangedEnemyAI

void RangedEnemyAI::Start() {
    EnemyAI::Start();
    animator = gameObject().GetComponent<Engine::Animator>();
    if (Engine::SceneObject* player = gameObject().engine().FindWithTag("Player"))
        forcefieldHealth = player->GetComponent<PlayerHealth>();
}

// The base update may set isAttacking through the hook, so with fireTimer at or below zero the
// first shot leaves in the same frame. Later shots follow every fireCooldown seconds, rounded up
// to a frame, until StopAttacking clears the flag.
void RangedEnemyAI::Update() {
    EnemyAI::Update();
    TurnTowardsPlayer();
    float dt = gameObject().engine().time().deltaTime;
    attackTimer -= dt;
    fireTimer -= dt;
    if (fireTimer <= 0 && isAttacking) {
        Fire();
        fireTimer = fireCooldown;
    }
}

// Turns about the vertical axis towards the player and eases in: at a frame time of 0.02 s the
// factor is 0.1, a tenth of the remaining angle.
void RangedEnemyAI::TurnTowardsPlayer() {
    if (!forcefieldHealth) return;
    Engine::Vector3 delta = forcefieldHealth->transform().position() - transform().position();
    Engine::Vector3 dir = delta.Magnitude() > 1e-5f ? delta / delta.Magnitude() : Engine::Vector3{};
    dir.y = 0;
    // With the player straight above, below or at the same point there is no horizontal direction
    // to look along, so the rotation is kept.
    if (dir.SqrMagnitude() < 1e-10f) return;
    float dt = gameObject().engine().time().deltaTime;
    transform().SetRotation(Engine::Quaternion::Slerp(
        transform().rotation(), Engine::Quaternion::LookRotation(dir), dt * 5.0f));
}

void RangedEnemyAI::Fire() {
    if (!projectileTemplate) return;
    // Without a firing point the shot starts from the enemy's own position and rotation.
    Engine::Transform& fp = firingPoint ? firingPoint->transform() : transform();
    gameObject().engine().Instantiate(*projectileTemplate, fp.position(), fp.rotation());
}

void RangedEnemyAI::OnTargetReached() {
    if (attackTimer <= 0) {
        PerformAttack();
        attackTimer = attackCooldown;
    }
}

void RangedEnemyAI::PerformAttack() {
    if (animator) animator->SetTrigger("MeleeAttack");
    isAttacking = true;
}

// ---------------------------------------------------------------- EnemyHealth

void EnemyHealth::Start() {
    currentHealth = maxHealth;
}

void EnemyHealth::TakeDamage(int damage) {
    if (dead_) return;
    currentHealth -= damage;
    if (currentHealth <= 0) Die();
}

void EnemyHealth::Die() {
    // Set before anything else, so a listener of OnDeath that deals damage again cannot start a
    // second death.
    dead_ = true;
    if (auto* ai = gameObject().GetComponent<EnemyAI>()) ai->StopMovement();
    OnDeath.Invoke();
    if (CameraShake* shake = CameraShake::Instance()) shake->TriggerHeavyShake();
    if (GameManager* gm = GameManager::Instance()) gm->AddScore(unitScoreValue);
    // The body is not destroyed here, so its position is still valid for the drop; removal is left
    // to EnemyDestroyController or another caller.
    if (auto* bag = gameObject().GetComponent<LootBag>()) bag->DropLoot(transform().position());
}

void EnemyDestroyController::DestroyEnemy(float delay) {
    gameObject().engine().Destroy(gameObject(), delay);
}

// ---------------------------------------------------------------- ProjectileEnemy

void ProjectileEnemy::OnEnable() {
    // Refilled on enabling, so a projectile that is switched off and on again gets its full
    // lifetime back.
    lifetimeCounter = lifetime;
}

// Moves by fixed steps along its own forward axis; the defaults of 10 units per second and 5 s
// give a range of about 50 units.
void ProjectileEnemy::FixedUpdate() {
    float dt = gameObject().engine().time().fixedDeltaTime;
    transform().Translate(transform().forward() * (speed * dt));
    lifetimeCounter -= dt;
    if (lifetimeCounter <= 0) gameObject().engine().Destroy(gameObject());
}

std::span<const std::string_view> ProjectileEnemy::ContactTags() const {
    // Static storage keeps the array alive after the return, which the span needs because it does
    // not own its elements.
    static constexpr std::string_view kTags[] = {"Player"};
    return kTags;
}

void ProjectileEnemy::OnTriggerEnter(Engine::Collider& other) {
    if (spent_ || !other.gameObject().CompareTag("Player")) return;
    spent_ = true;
    // Goes through the shield; what the shield cannot absorb is passed on to the lives.
    if (auto* health = other.gameObject().GetComponent<PlayerHealth>())
        health->DecreaseShieldDurability(damage);
    SpawnHitEffect();
    gameObject().engine().Destroy(gameObject());
}

// The effect is an object of its own, so it can play on after the projectile is destroyed and is
// removed after hitEffectDuration.
void ProjectileEnemy::SpawnHitEffect() {
    if (!hitEffectTemplate) return;
    Engine::Engine& e = gameObject().engine();
    Engine::SceneObject& fx =
        e.Instantiate(*hitEffectTemplate, transform().position(), Engine::Quaternion::identity());
    e.Destroy(fx, hitEffectDuration);
}

// ---------------------------------------------------------------- stand-alone helpers

void EnemyManager::Start() {
    currentLives = maxLives;
}

void EnemyManager::DecreaseLives(int amount) {
    currentLives -= amount;
    if (currentLives <= 0)
        gameObject().engine().console().Info("Game Over! You have no more lives.");
}

std::span<const std::string_view> EnemyManager::ContactTags() const {
    static constexpr std::string_view kTags[] = {"Enemy"};
    return kTags;
}

void EnemyManager::OnTriggerEnter(Engine::Collider& other) {
    if (other.gameObject().CompareTag("Enemy")) DecreaseLives(1);
}

std::span<const std::string_view> ResetEnemyDebug::ContactTags() const {
    static constexpr std::string_view kTags[] = {"Player"};
    return kTags;
}

void ResetEnemyDebug::OnTriggerEnter(Engine::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    gameObject().engine().console().Info("An Enemy has touched the player");
    // Moves this object, not the player, to the reset point.
    if (resetPoint) transform().SetPosition(resetPoint->transform().position());
    // Costs one life directly, whatever the shield holds.
    if (auto* health = other.gameObject().GetComponent<PlayerHealth>()) health->DecreaseLives(1);
}
