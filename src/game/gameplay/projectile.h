// The bullet pool (ObjectPoolManager) and the tower bullet (Projectile). The pool makes its
// bullets once, hands them out active and takes them back inactive; a template switch replaces
// the queued bullets at once and the flying ones as they return.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"

namespace Engine {
class SceneObject;
class Collider;
}  // namespace Engine
class PlayerHealth;
class TowerControl;

class ObjectPoolManager : public Engine::Component {
public:
    Engine::TemplateRef bulletTemplate;
    int poolSize = 20;

    // An active bullet at the given pose; a new one when the queue is empty. Throws
    // std::logic_error when a new one is needed and there is no bullet template.
    Engine::SceneObject& GetBullet(Engine::Vector3 position, Engine::Quaternion rotation);
    void ReturnBullet(Engine::SceneObject& bullet);
    void UpdateBulletTemplate(Engine::TemplateRef newBulletTemplate);

    std::size_t queuedCount() const { return bulletPool.size(); }
    std::size_t activeCount() const { return activeBullets.size(); }
    const std::deque<Engine::Ref<Engine::SceneObject>>& queue() const { return bulletPool; }

    void Awake() override;

private:
    void InitializePool();
    Engine::SceneObject& MakeInactive();
    void Untrack(Engine::SceneObject& bullet);

    std::deque<Engine::Ref<Engine::SceneObject>> bulletPool;
    std::vector<Engine::Ref<Engine::SceneObject>> activeBullets;
};

class Projectile : public Engine::Component {
public:
    float speed = 10.0f;
    float lifetime = 5.0f;
    int damage = 1;
    int originalDamage = 0;
    Engine::TemplateRef hitEffectTemplate;
    float hitEffectDuration = 1.0f;
    float lifetimeCounter = 0;

    void Initialize(PlayerHealth* health, TowerControl* tower, ObjectPoolManager* pool);

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Engine::Collider& other) override;

    void ReturnToPool();
    KV_OPERATIONS(Projectile, KV_OP(Projectile, ReturnToPool))

private:
    friend class ObjectPoolManager;
    void TriggerHitEffect();
    Engine::Ref<PlayerHealth> playerHealth;
    Engine::Ref<TowerControl> towerControl;
    Engine::Ref<ObjectPoolManager> poolManager;
    std::size_t activeSlot_ = 0;  // index in the pool's active list + 1; 0 when queued
};
