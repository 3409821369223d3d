// PlayerHealth: the player's lives and regenerating shield, their bars and the low-health
// pulse ("_BreathFrequency"). ShieldRipples plays a ripple where an enemy bullet strikes.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/render/render.h"

namespace Engine {
class Slider;
}

class PlayerHealth : public Engine::Component {
public:
    int maxLives = 3;
    int shieldDurability = 100;
    float shieldRegenRate = 5.0f;
    float shieldRegenCooldown = 3.0f;
    Engine::Ref<Engine::Slider> healthBar;
    Engine::Ref<Engine::Slider> shieldBar;
    Engine::MaterialRef lowHealthMaterial;
    int currentLives = 0;
    int currentShieldDurability = 0;
    float shieldRegenTimer = 0;
    float originalShieldRegenCooldown = 0;

    int CurrentShieldDurability() const { return currentShieldDurability; }
    float ReduceShieldCooldown() const { return shieldRegenTimer; }

    void DecreaseLives(int amount);
    void DecreaseShieldDurability(int amount);
    void IncreaseShieldDurability(int amount);
    void ReduceShieldCooldownTimer(float amount);
    void RestoreShieldToFull();
    void ResetShieldCooldown();

    void Start() override;
    void Update() override;

    KV_OPERATIONS(PlayerHealth, KV_OP(PlayerHealth, RestoreShieldToFull),
                  KV_OP(PlayerHealth, ResetShieldCooldown))

private:
    void RegenerateShield();
    void UpdateHealthUI();
    void UpdateShieldUI();
    void SetBreath(float v);
    float regenCarry_ = 0;  // fraction of a shield point carried to the next frame
};

class ShieldRipples : public Engine::Component {
public:
    Engine::TemplateRef ripplesFX;
    // The material instance of the last ripple (its particle renderer's own); null when gone.
    Engine::Material* mat() const;

    void OnCollisionEnter(const Engine::Collision& collision) override;
    std::span<const std::string_view> ContactTags() const override;

private:
    Engine::Ref<Engine::ParticleRenderer> lastRipple_;
};
