// TowerControl: the turret. While a finger is down it turns the head toward the touched point
// (at most 60 degrees either side of +z) and fires pooled bullets at most `fireRate` times per
// second, all in the fixed step. It also runs the three timed boosts that pickups grant.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"

namespace Engine {
class SceneObject;
}
class PlayerHealth;
class ObjectPoolManager;

class TowerControl : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> turretHead;
    Engine::Ref<Engine::SceneObject> firingPoint;
    Engine::TemplateRef projectileTemplate;  // the pool's normal bullet template
    float rotationSpeed = 5.0f;
    float fireRate = 1.0f;  // shots per second, > 0
    float fireCooldown = 0;
    Engine::Ref<PlayerHealth> playerHealth;

    void ActivateDamageBoost(Engine::TemplateRef boostedProjectile, float duration);
    void ActivateFirerateBoost(float boostAmount, float duration);
    void ActivateSplitShot(float duration, float angleOffset);

    bool isSplitShotActive() const { return isSplitShotActive_; }
    bool isDamageBoostActive() const { return static_cast<bool>(damageBoostRoutine); }
    bool isFirerateBoostActive() const { return static_cast<bool>(fireRateBoostRoutine); }
    const Engine::TemplateRef& originalProjectileTemplate() const {
        return originalProjectileTemplate_;
    }

    void Start() override;
    void FixedUpdate() override;

private:
    void HandleTouchInput();
    void RotateTurretTowards(Engine::Vector3 targetPosition);
    bool IsTouchOverUI(int fingerId) const;
    void FireProjectile();
    void FireSplitShot(float angleOffset);
    void ResetProjectileTemplate();
    Engine::Routine DamageBoostRoutine(Engine::TemplateRef boostedProjectile, float duration);
    Engine::Routine FirerateBoostRoutine(float duration);
    Engine::Routine SplitShotRoutine(float duration, float angleOffset);
    void FireFromPool(Engine::Vector3 position, Engine::Quaternion rotation);

    Engine::TemplateRef originalProjectileTemplate_;
    Engine::RoutineHandle damageBoostRoutine;
    Engine::RoutineHandle fireRateBoostRoutine;
    Engine::RoutineHandle splitShotRoutine;
    bool isSplitShotActive_ = false;
    float originalFireRate = 0;
    Engine::Ref<ObjectPoolManager> poolManager;
};
