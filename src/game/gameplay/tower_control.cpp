/*
 * Turns touches into turret rotation and pooled shots, and runs the timed boosts beside them. Each
 * fixed step reads the first touch, turns the head, fires if the cooldown has run out, then counts
 * the cooldown down. Each boost has one routine handle, which doubles as its "active" mark:
 * activating it again stops the old routine and starts a new one, so the time restarts instead of
 * adding up. A stopped routine never reaches its closing lines, so the Activate methods must deal
 * with whatever those would have restored.
 */
#include "game/gameplay/tower_control.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/touch.h"
#include "engine/render/render.h"
#include "engine/ui/event_system.h"
#include "game/gameplay/frame_links.h"
#include "game/gameplay/projectile.h"

void TowerControl::Start() {
    poolManager = gameObject().engine().FindObjectOfType<ObjectPoolManager>();
    if (!poolManager)
        gameObject().engine().console().Error("ObjectPoolManager not found in the scene.");
}

void TowerControl::FixedUpdate() {
    HandleTouchInput();
}

void TowerControl::HandleTouchInput() {
    Engine::Engine& e = gameObject().engine();
    Engine::TouchInput& input = Engine::TouchInput::Of(e);
    if (input.touchCount() > 0) {
        const Engine::Touch touch = input.GetTouch(0);
        Engine::Camera* cam = Engine::Camera::main();
        if (!IsTouchOverUI(touch.fingerId) && cam && turretHead) {
            // ScreenToWorldPoint takes the distance from the camera as its third value. With the
            // camera at height 12 and the head at 2 this is 10, which reaches the head's height
            // when the camera looks straight down.
            float depth =
                std::fabs(cam->transform().position().y - turretHead->transform().position().y);
            Engine::Vector3 world =
                cam->ScreenToWorldPoint({touch.position.x, touch.position.y, depth});
            RotateTurretTowards(world);
            // A touch that is ending still turns the head but fires no shot.
            bool held = touch.phase == Engine::TouchPhase::Began ||
                        touch.phase == Engine::TouchPhase::Moved ||
                        touch.phase == Engine::TouchPhase::Stationary;
            if (held && fireCooldown <= 0) {
                FireProjectile();
                // A rate of 4 shots per second gives a wait of 0.25 seconds; a rate of zero would
                // divide by zero.
                fireCooldown = 1.0f / fireRate;
            }
        }
    }
    // Stands outside the touch test, so the wait also runs down while no finger is on the screen.
    if (fireCooldown > 0) fireCooldown -= e.time().deltaTime;
}

bool TowerControl::IsTouchOverUI(int fingerId) const {
    const Engine::EventSystem* es = gameObject().engine().Service<Engine::EventSystem>();
    // Without an event system no touch counts as being over the UI, and the turret receives them
    // all.
    return es && es->IsPointerOverGameObject(fingerId);
}

void TowerControl::RotateTurretTowards(Engine::Vector3 target) {
    Engine::Transform& head = turretHead->transform();
    Engine::Vector3 h = head.position();
    // Measured from +z toward +x, ignoring height. A point 3 right and 3 ahead gives 45 degrees;
    // one directly to the right gives 90 and is held at 60.
    float yaw = std::atan2(target.x - h.x, target.z - h.z) * Engine::Mathf::Rad2Deg;
    yaw = std::clamp(yaw, -60.0f, 60.0f);
    Engine::Quaternion goal = Engine::Quaternion::Euler(0, yaw, 0);
    // The share of the remaining turn made in this step: speed 5 and a step of 0.02 seconds give
    // 0.1. The upper limit of 1 stops a long step from overshooting.
    float t = std::clamp(rotationSpeed * gameObject().engine().time().deltaTime, 0.0f, 1.0f);
    Engine::Quaternion cur = head.rotation();
    // Normalised linear interpolation along the shorter arc.
    float dot = cur.x * goal.x + cur.y * goal.y + cur.z * goal.z + cur.w * goal.w;
    // A quaternion and its negative describe the same rotation, so a negative dot product means
    // the goal's sign must flip to avoid the long way round.
    float s = dot < 0 ? -1.0f : 1.0f;
    Engine::Quaternion q{cur.x + (goal.x * s - cur.x) * t, cur.y + (goal.y * s - cur.y) * t,
                         cur.z + (goal.z * s - cur.z) * t, cur.w + (goal.w * s - cur.w) * t};
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0) q = {q.x / n, q.y / n, q.z / n, q.w / n};
    head.SetRotation(q);
}

// Callers check poolManager first. The links are set on every shot because the bullet may be newly
// made.
void TowerControl::FireFromPool(Engine::Vector3 position, Engine::Quaternion rotation) {
    Engine::SceneObject& bullet = poolManager->GetBullet(position, rotation);
    if (auto* p = bullet.GetComponent<Projectile>())
        p->Initialize(playerHealth.get(), this, poolManager.get());
}

void TowerControl::FireProjectile() {
    // While split shot is active its routine does the firing, so touches only turn the head.
    if (isSplitShotActive_) return;
    GameplayLinks::PlayOneShot("Fire");
    if (!poolManager) return;
    Engine::Transform& fp = firingPoint ? firingPoint->transform() : transform();
    FireFromPool(fp.position(), fp.rotation());
}

void TowerControl::FireSplitShot(float angleOffset) {
    if (!poolManager) return;
    Engine::Transform& fp = firingPoint ? firingPoint->transform() : transform();
    Engine::Vector3 pos = fp.position();
    Engine::Quaternion rot = fp.rotation();
    // The side bullets use only the yaw and fly level, while the middle one keeps the full
    // rotation. A yaw of 30 with an offset of 10 gives 20, 30 and 40 degrees.
    float yaw = rot.YawDegrees();
    FireFromPool(pos, rot);
    FireFromPool(pos, Engine::Quaternion::Euler(0, yaw - angleOffset, 0));
    FireFromPool(pos, Engine::Quaternion::Euler(0, yaw + angleOffset, 0));
    GameplayLinks::PlayOneShot("Fire");
}

// ---------------------------------------------------------------- boosts

void TowerControl::ActivateDamageBoost(Engine::TemplateRef boostedProjectile, float duration) {
    if (damageBoostRoutine) {
        StopRoutine(damageBoostRoutine);
        damageBoostRoutine = {};
        // Goes back to the normal template first, so the new boost saves that one and not the
        // boosted one.
        ResetProjectileTemplate();
    }
    damageBoostRoutine = StartRoutine(DamageBoostRoutine(std::move(boostedProjectile), duration));
}

Engine::Routine TowerControl::DamageBoostRoutine(Engine::TemplateRef boosted, float duration) {
    // A saved template marks a boost as applied; ResetProjectileTemplate clears it once the normal
    // one is back.
    if (!originalProjectileTemplate_) originalProjectileTemplate_ = projectileTemplate;
    projectileTemplate = boosted;
    if (poolManager) poolManager->UpdateBulletTemplate(boosted);
    co_await Engine::Wait::Seconds{duration};
    ResetProjectileTemplate();
    damageBoostRoutine = {};
}

void TowerControl::ResetProjectileTemplate() {
    if (!originalProjectileTemplate_) return;
    projectileTemplate = originalProjectileTemplate_;
    if (poolManager) poolManager->UpdateBulletTemplate(projectileTemplate);
    originalProjectileTemplate_.reset();
}

void TowerControl::ActivateFirerateBoost(float boostAmount, float duration) {
    // A repeat pickup renews the time but does not stack: rate 1 with a boost of 2 becomes 3 and
    // stays 3, and the saved rate is still 1.
    if (fireRateBoostRoutine) {
        StopRoutine(fireRateBoostRoutine);
        fireRateBoostRoutine = {};
    } else {
        originalFireRate = fireRate;
        fireRate = fireRate + boostAmount;
    }
    fireRateBoostRoutine = StartRoutine(FirerateBoostRoutine(duration));
}

Engine::Routine TowerControl::FirerateBoostRoutine(float duration) {
    co_await Engine::Wait::Seconds{duration};
    fireRateBoostRoutine = {};
    fireRate = originalFireRate;
}

void TowerControl::ActivateSplitShot(float duration, float angleOffset) {
    if (splitShotRoutine) {
        StopRoutine(splitShotRoutine);
        splitShotRoutine = {};
    }
    isSplitShotActive_ = true;
    splitShotRoutine = StartRoutine(SplitShotRoutine(duration, angleOffset));
}

Engine::Routine TowerControl::SplitShotRoutine(float duration, float angleOffset) {
    Engine::Engine& e = gameObject().engine();
    double end = e.time().time + duration;
    while (e.time().time < end) {
        FireSplitShot(angleOffset);
        // The rate is read anew after each volley, so a fire rate boost also speeds up split shot.
        // At 1 per second for 5 seconds, volleys come at about 0, 1, 2, 3 and 4 seconds, with or
        // without a touch.
        co_await Engine::Wait::Seconds{1.0f / fireRate};
    }
    // Reached only after the last wait, so normal shots may resume up to one interval after the
    // end time.
    isSplitShotActive_ = false;
    splitShotRoutine = {};
}
