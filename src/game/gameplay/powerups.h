// Powerups: the effect assets (PowerupEffect and its five kinds), the pickup (Powerup), the
// process-wide announcement list (PowerupEventManager) and the row of radial timers
// (PowerupTimerUI). Effect assets are shared and immutable once loaded.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"

namespace Engine {
class SceneObject;
class Collider;
class Image;
}  // namespace Engine

class PowerupEffect {
public:
    virtual ~PowerupEffect() = default;
    // Acts on `target` when it carries the component this kind acts on.
    virtual void Apply(Engine::SceneObject& target) const = 0;
};
using PowerupEffectRef = std::shared_ptr<const PowerupEffect>;

class DamageBuff : public PowerupEffect {
public:
    Engine::TemplateRef boostedProjectileTemplate;
    float duration = 5.0f;
    void Apply(Engine::SceneObject& target) const override;
};

class FirerateBuff : public PowerupEffect {
public:
    float amount = 0;  // shots per second
    float duration = 5.0f;
    void Apply(Engine::SceneObject& target) const override;
};

class SplitShotBuff : public PowerupEffect {
public:
    float duration = 5.0f;
    float angleOffset = 10.0f;  // degrees
    void Apply(Engine::SceneObject& target) const override;
};

class HealthBuff : public PowerupEffect {
public:
    int amount = 0;  // shield points
    void Apply(Engine::SceneObject& target) const override;
};

class CooldownReductionBuff : public PowerupEffect {
public:
    float amount = 0;                 // seconds off the regeneration delay
    float shieldRegenPercentage = 0;  // percent of the shield maximum
    void Apply(Engine::SceneObject& target) const override;
};

// The pickup: destroys itself when a tower bullet touches it; the bullet applies the effect.
class Powerup : public Engine::Component {
public:
    PowerupEffectRef powerupEffect;
    // True the first time only: a pickup grants its effect once even when two bullets reach it
    // in the same step.
    bool TryConsume();
    void OnTriggerEnter(Engine::Collider& other) override;
    std::span<const std::string_view> ContactTags() const override;

private:
    bool consumed_ = false;
};

class PowerupEventManager : public Engine::Component {
public:
    static PowerupEventManager* Instance();
    // (powerup name, seconds); exists without any manager.
    static Engine::Signal<const std::string&, float>& OnPowerupActivated();

    void PowerupActivated(const std::string& powerupName, float duration);
    void Awake() override;
};

class PowerupTimerUI : public Engine::Component {
public:
    Engine::Ref<Engine::Image> damageRadialTimer;
    Engine::Ref<Engine::Image> firerateRadialTimer;
    Engine::Ref<Engine::Image> healthRadialTimer;
    Engine::Ref<Engine::Image> cooldownRadialTimer;
    Engine::Ref<Engine::Image> splitshotRadialTimer;

    void OnEnable() override;
    void OnDisable() override;

private:
    void StartTimerForPowerup(const std::string& powerupName, float duration);
    Engine::Routine Countdown(std::string name, Engine::Ref<Engine::Image> image, float duration);

    std::map<std::string, Engine::RoutineHandle> activeTimers;
    std::map<std::string, bool> isExpired;
    std::uint64_t subscription_ = 0;
};
