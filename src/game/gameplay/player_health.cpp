/*
 * Keeps the player's shield and lives and mirrors both to their bars. Hits enter through
 * DecreaseShieldDurability, which spends the shield first and hands the rest to DecreaseLives;
 * melee blows call DecreaseLives directly. Losing the last life ends the game through GameManager.
 * Update refills the shield after a delay that restarts with each shield hit. ShieldRipples is
 * separate and shows an effect where a bullet strikes.
 */
#include "game/gameplay/player_health.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/physics/components.h"
#include "engine/ui/controls.h"
#include "game/gameplay/game_manager.h"

// ---------------------------------------------------------------- PlayerHealth

void PlayerHealth::Start() {
    currentLives = maxLives;
    currentShieldDurability = shieldDurability;
    SetBreath(0);
    // Remembered so ResetShieldCooldown can undo later changes to the cooldown.
    originalShieldRegenCooldown = shieldRegenCooldown;
    UpdateHealthUI();
    UpdateShieldUI();
}

void PlayerHealth::SetBreath(float v) {
    if (lowHealthMaterial) lowHealthMaterial->SetFloat("_BreathFrequency", v);
}

void PlayerHealth::Update() {
    RegenerateShield();
    UpdateShieldUI();
}

// Waits out the timer, then adds whole points and carries the fraction over, since durability is
// an integer. At a rate of 3 and frames of 0.25 s, the carry goes 0.75, then 1.5, which gives one
// point and leaves 0.5.
void PlayerHealth::RegenerateShield() {
    float dt = gameObject().engine().time().deltaTime;
    if (shieldRegenTimer > 0) shieldRegenTimer -= dt;
    if (shieldRegenTimer > 0) return;
    if (currentShieldDurability >= shieldDurability) {
        // A full shield drops the fraction, so no head start is saved up for the next hit.
        regenCarry_ = 0;
        return;
    }
    regenCarry_ += shieldRegenRate * dt;
    float whole = std::floor(regenCarry_);
    if (whole >= 1) {
        regenCarry_ -= whole;
        long next = static_cast<long>(currentShieldDurability) + static_cast<long>(whole);
        currentShieldDurability = static_cast<int>(std::min<long>(next, shieldDurability));
    }
}

// A hit of 5 on a shield of 2 empties the shield and costs 3 lives; with the shield already at
// zero the full amount goes to the lives.
void PlayerHealth::DecreaseShieldDurability(int amount) {
    // Restarts the wait even when the shield absorbs the whole hit; a negative cooldown counts as
    // none.
    shieldRegenTimer = std::max(shieldRegenCooldown, 0.0f);
    if (currentShieldDurability <= 0) {
        DecreaseLives(amount);
    } else {
        int overflow = std::max(amount - currentShieldDurability, 0);
        currentShieldDurability = std::max(currentShieldDurability - amount, 0);
        if (overflow >= 1) DecreaseLives(overflow);
    }
    UpdateShieldUI();
}

void PlayerHealth::DecreaseLives(int amount) {
    // Hits after the last life are ignored, so they do not trigger game over again.
    if (currentLives <= 0) return;
    int left = currentLives - amount;
    currentLives = std::max(left, 0);
    if (left <= 0) {
        if (GameManager* gm = GameManager::Instance()) gm->GameOver();
        SetBreath(0);
    }
    // Tests the clamped count, so the warning effect starts at exactly one life and not after a
    // fatal hit.
    if (currentLives == 1) SetBreath(2);
    UpdateHealthUI();
    char line[64];  // built in place: a hit costs no heap text
    std::snprintf(line, sizeof line, "Player took damage, lives remaining: %d", currentLives);
    gameObject().engine().console().Info(line);
}

void PlayerHealth::IncreaseShieldDurability(int amount) {
    long long raised = static_cast<long long>(currentShieldDurability) + amount;  // no int overflow
    currentShieldDurability = static_cast<int>(std::min<long long>(raised, shieldDurability));
    UpdateShieldUI();
}

void PlayerHealth::ReduceShieldCooldownTimer(float amount) {
    // Shortens the wait now running, not shieldRegenCooldown, so the next hit starts a full wait
    // again.
    shieldRegenTimer = std::max(shieldRegenTimer - amount, 0.0f);
    UpdateShieldUI();
}

void PlayerHealth::RestoreShieldToFull() {
    currentShieldDurability = shieldDurability;
    UpdateShieldUI();
    gameObject().engine().console().Info("Shield restored to full durability.");
}

void PlayerHealth::ResetShieldCooldown() {
    shieldRegenCooldown = originalShieldRegenCooldown;
}

void PlayerHealth::UpdateHealthUI() {
    if (!healthBar) return;
    healthBar->maxValue = static_cast<float>(maxLives);
    healthBar->SetValue(static_cast<float>(currentLives));
}

void PlayerHealth::UpdateShieldUI() {
    if (!shieldBar) return;
    shieldBar->maxValue = static_cast<float>(shieldDurability);
    shieldBar->SetValue(static_cast<float>(currentShieldDurability));
}

// ---------------------------------------------------------------- ShieldRipples

Engine::Material* ShieldRipples::mat() const {
    // Null until a first ripple has played, so callers must test it.
    return lastRipple_ ? &lastRipple_->material() : nullptr;
}

// The ripple is for enemy bullets; other collisions are only logged, where the layers let them
// reach the shield.
std::span<const std::string_view> ShieldRipples::ContactTags() const {
    static constexpr std::string_view kTags[] = {"EnemyProjectile"};
    return kTags;
}

void ShieldRipples::OnCollisionEnter(const Engine::Collision& collision) {
    Engine::Engine& e = gameObject().engine();
    e.console().Info("An object has collided");
    if (collision.tag != "EnemyProjectile" || !ripplesFX) return;
    Engine::SceneObject& fx = e.Instantiate(*ripplesFX, &gameObject());
    Engine::ParticleRenderer* renderer = nullptr;
    // The particle renderer is looked for on the effect's first child, not on its root; without
    // one there, no ripple is played.
    if (fx.transform().childCount() > 0)
        renderer = fx.transform().GetChild(0).gameObject().GetComponent<Engine::ParticleRenderer>();
    if (renderer) {
        lastRipple_ = renderer;
        // Falls back to the other object's position when the collision reports no contact points.
        Engine::Vector3 at = collision.contacts.empty()
                                 ? collision.gameObject->transform().position()
                                 : collision.contacts.front().point;
        // The centre is set before Play, so the ripple starts at the point of impact.
        renderer->material().SetVector("_SphereCenter", at);
        renderer->Play();
        Engine::Vector3 v = renderer->material().GetVector("_SphereCenter");
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, 0.0);
        e.console().Info(buf);
    }
    // Outside the renderer test, so an effect without a renderer is removed after two seconds as
    // well.
    e.Destroy(fx, 2.0f);
}
