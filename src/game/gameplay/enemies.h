// Enemies: steering to the player's collider (EnemyAI), melee blows through the attack
// animation's event (MeleeEnemyAI), ranged fire (RangedEnemyAI, ProjectileEnemy), health and the
// death chain (EnemyHealth), the delayed removal of bodies (EnemyDestroyController), and two
// stand-alone helpers (EnemyManager, ResetEnemyDebug).
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"

namespace Engine {
class Animator;
class Collider;
class NavMeshAgent;
class SceneObject;
}  // namespace Engine
class PlayerHealth;

class EnemyAI : public Engine::Component {
public:
    float stoppingDistance = 2.0f;

    // Stops the agent for good (death).
    void StopMovement();
    bool isDead() const { return isDead_; }
    bool targetReached() const { return targetReached_; }

    void Start() override;
    void Update() override;

protected:
    virtual void OnTargetReached() = 0;

    Engine::Ref<Engine::SceneObject> target;
    Engine::Ref<Engine::Collider> targetCollider;
    Engine::Ref<Engine::NavMeshAgent> agent;
    bool targetReached_ = false;

private:
    bool isDead_ = false;
};

class MeleeEnemyAI : public EnemyAI {
public:
    float attackCooldown = 1.0f;
    int damageToBeDealt = 1;
    float attackTimer = 0;

    void StopEnemyMovement() { StopMovement(); }
    // Called by the attack animation's event: one blow to the player's lives.
    void DealDamage();

    void Start() override;
    void Update() override;

    KV_OPERATIONS(MeleeEnemyAI, KV_OP(MeleeEnemyAI, DealDamage),
                  KV_OP(MeleeEnemyAI, StopEnemyMovement))

protected:
    void OnTargetReached() override;

private:
    void PerformAttack();
    Engine::Ref<Engine::Animator> animator;
    Engine::Ref<PlayerHealth> forcefieldHealth;
};

class RangedEnemyAI : public EnemyAI {
public:
    float attackCooldown = 1.0f;
    float attackTimer = 0;
    Engine::TemplateRef projectileTemplate;
    Engine::Ref<Engine::SceneObject> firingPoint;
    float fireCooldown = 1.0f;
    float fireTimer = 0;
    bool isAttacking = false;

    void StopEnemyMovement() { StopMovement(); }
    void StopAttacking() { isAttacking = false; }
    void DealDamage() {}

    void Start() override;
    void Update() override;

    KV_OPERATIONS(RangedEnemyAI, KV_OP(RangedEnemyAI, DealDamage),
                  KV_OP(RangedEnemyAI, StopAttacking), KV_OP(RangedEnemyAI, StopEnemyMovement))

protected:
    void OnTargetReached() override;

private:
    void PerformAttack();
    void TurnTowardsPlayer();
    void Fire();
    Engine::Ref<Engine::Animator> animator;
    Engine::Ref<PlayerHealth> forcefieldHealth;
};

class EnemyHealth : public Engine::Component {
public:
    int maxHealth = 5;
    int currentHealth = 0;
    int unitScoreValue = 0;
    Engine::UIEvent<> OnDeath;

    // A dead enemy ignores further hits: it dies (scores, shakes, drops loot) once.
    void TakeDamage(int damage);
    bool isDead() const { return dead_; }

    void Start() override;

private:
    void Die();
    bool dead_ = false;
};

class EnemyDestroyController : public Engine::Component {
public:
    // Destroys this object after `delay` seconds of game time.
    void DestroyEnemy(float delay);
};

class ProjectileEnemy : public Engine::Component {
public:
    float speed = 10.0f;
    float lifetime = 5.0f;
    int damage = 1;
    Engine::TemplateRef hitEffectTemplate;
    float hitEffectDuration = 1.0f;
    float lifetimeCounter = 0;

    void OnEnable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    std::span<const std::string_view> ContactTags() const override;

private:
    void SpawnHitEffect();
    bool spent_ = false;  // hit the player: further contacts before its removal are ignored
};

class EnemyManager : public Engine::Component {
public:
    int maxLives = 10;
    int currentLives = 0;
    void DecreaseLives(int amount);
    void Start() override;
    void OnTriggerEnter(Engine::Collider& other) override;
    std::span<const std::string_view> ContactTags() const override;
};

class ResetEnemyDebug : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> resetPoint;
    void OnTriggerEnter(Engine::Collider& other) override;
    std::span<const std::string_view> ContactTags() const override;
};
