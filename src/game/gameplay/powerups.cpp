/*
 * Turns a pickup's effect into a change on the tower or the player's shield, and shows it as a
 * radial timer. An effect's Apply looks for the component it needs on the target, calls it, then
 * raises a shared signal with a name and a number of seconds. The timer row listens to that signal
 * while it is enabled and starts a countdown on the image that goes with the name. The names are
 * plain strings, so those raised by the effects must stay equal to those compared in
 * StartTimerForPowerup.
 */
#include "game/gameplay/powerups.h"

#include <charconv>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/components.h"
#include "engine/ui/controls.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/tower_control.h"
#include "game/logging/log.h"

namespace {
struct PowerupStatics {
    Engine::Ref<PowerupEventManager> instance;
    Engine::Signal<const std::string&, float> activated;
};
// Needs a current engine, which is why Instance() tests HasCurrent before it comes here.
PowerupStatics& Statics() {
    return Engine::Engine::Current().Static<PowerupStatics>();
}

void Announce(const std::string& name, float seconds) {
    auto& list = Statics().activated;
    if (list.Count() > 0) list.Raise(name, seconds);
}

// The default text form of a float: shortest round-trip digits, no trailing zeros.
std::string FloatText(float v) {
    // A long result such as -1.17549435e-38 takes 15 characters, so 32 leave room. to_chars writes
    // no terminator, so the string is built from the range it filled.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string();
}
}  // namespace

// ---------------------------------------------------------------- effect kinds

void DamageBuff::Apply(Engine::SceneObject& target) const {
    auto* tower = target.GetComponent<TowerControl>();
    if (!tower) {
        Game::Log().Warning("Target does not have a TowerControl component.");
        return;
    }
    tower->ActivateDamageBoost(boostedProjectileTemplate, duration);
    Game::Log().Info("Damage boost applied to TowerControl.");
    Announce("Damage", duration);
}

void FirerateBuff::Apply(Engine::SceneObject& target) const {
    auto* tower = target.GetComponent<TowerControl>();
    if (!tower) {
        Game::Log().Warning("Target does not have a TowerControl component.");
        return;
    }
    tower->ActivateFirerateBoost(amount, duration);
    Game::Log().Info("Firerate boost applied.");
    Announce("Firerate", duration);
}

void SplitShotBuff::Apply(Engine::SceneObject& target) const {
    auto* tower = target.GetComponent<TowerControl>();
    if (!tower) {
        Game::Log().Warning("Target does not have a TowerControl component.");
        return;
    }
    tower->ActivateSplitShot(duration, angleOffset);
    Game::Log().Info("Split Shot Activated!");
    Announce("Splitshot", duration);
}

void HealthBuff::Apply(Engine::SceneObject& target) const {
    auto* health = target.GetComponent<PlayerHealth>();
    if (!health) return;
    Game::Log().Info("Current Shield Durability: " +
                     std::to_string(health->CurrentShieldDurability()));
    Game::Log().Info("Activating Health Buff...");
    health->IncreaseShieldDurability(amount);
    // The shield gain is immediate; the 5 seconds only set how long the radial timer runs.
    Announce("Health", 5);
}

void CooldownReductionBuff::Apply(Engine::SceneObject& target) const {
    auto* health = target.GetComponent<PlayerHealth>();
    if (!health) {
        Game::Log().Warning("Target does not have a PlayerHealth component.");
        return;
    }
    Game::Log().Info("Applying cooldown reduction buff...");
    health->ReduceShieldCooldownTimer(amount);
    Announce("Cooldown", 5);
    // Halves go to the even neighbour (the default rounding mode).
    float exact = shieldRegenPercentage / 100.0f * static_cast<float>(health->shieldDurability);
    // With a shield maximum of 50, 25 percent is 12.5 and gives 12 points, while 75 percent is
    // 37.5 and gives 38.
    int gain = static_cast<int>(std::nearbyint(exact));
    health->IncreaseShieldDurability(gain);
    Game::Log().Info(
        "Shield restored by " + FloatText(shieldRegenPercentage) +
        "%. Current shield durability: " + std::to_string(health->CurrentShieldDurability()));
}

// ---------------------------------------------------------------- pickup

bool Powerup::TryConsume() {
    if (consumed_) return false;
    consumed_ = true;
    return true;
}

std::span<const std::string_view> Powerup::ContactTags() const {
    // Static because the returned span points into this array after the call ends. OnTriggerEnter
    // tests the same tag, so change both together.
    static constexpr std::string_view kTags[] = {"Projectile"};
    return kTags;
}

void Powerup::OnTriggerEnter(Engine::Collider& other) {
    if (other.gameObject().CompareTag("Projectile")) gameObject().engine().Destroy(gameObject());
}

// ---------------------------------------------------------------- PowerupEventManager

PowerupEventManager* PowerupEventManager::Instance() {
    return Engine::Engine::HasCurrent() ? Statics().instance.get() : nullptr;
}

Engine::Signal<const std::string&, float>& PowerupEventManager::OnPowerupActivated() {
    return Statics().activated;
}

void PowerupEventManager::Awake() {
    // A second manager removes its own object and leaves the registered one in place. The
    // comparison with this lets the registered manager pass through again without destroying
    // itself.
    if (Statics().instance && Statics().instance.get() != this) {
        gameObject().engine().Destroy(gameObject());
        return;
    }
    Statics().instance = this;
    gameObject().engine().DontDestroyOnLoad(gameObject());
}

void PowerupEventManager::PowerupActivated(const std::string& powerupName, float duration) {
    Announce(powerupName, duration);
    gameObject().engine().console().Info("On Powerup " + powerupName + " Activated");
}

// ---------------------------------------------------------------- PowerupTimerUI

void PowerupTimerUI::OnEnable() {
    Engine::Ref<PowerupTimerUI> self(this);
    // The handler holds a Ref and tests it before use, so a signal raised after this component is
    // gone does nothing. The returned id is kept because OnDisable needs it to unsubscribe.
    subscription_ = Statics().activated.Subscribe([self](const std::string& name, float seconds) {
        if (self) self->StartTimerForPowerup(name, seconds);
    });
}

void PowerupTimerUI::OnDisable() {
    Statics().activated.Unsubscribe(subscription_);
    subscription_ = 0;
}

void PowerupTimerUI::StartTimerForPowerup(const std::string& powerupName, float duration) {
    Engine::Ref<Engine::Image> image;
    if (powerupName == "Firerate")
        image = firerateRadialTimer;
    else if (powerupName == "Damage")
        image = damageRadialTimer;
    else if (powerupName == "Health")
        image = healthRadialTimer;
    else if (powerupName == "Cooldown")
        image = cooldownRadialTimer;
    else if (powerupName == "Splitshot")
        image = splitshotRadialTimer;
    // An unknown name or an unassigned image ends here, before a running countdown or a flag is
    // touched.
    if (!image) return;

    // Stops the earlier countdown first; otherwise two routines would write the same fill amount,
    // and the older one would hide the image too early.
    if (auto it = activeTimers.find(powerupName); it != activeTimers.end()) StopRoutine(it->second);
    Engine::SceneObject& obj = image->gameObject();
    auto expired = isExpired.find(powerupName);
    // A timer that is still running keeps its place in the row and just starts again from full.
    // One that was hidden, has expired or is new moves to the front.
    if (obj.activeSelf() && expired != isExpired.end()) {
        if (expired->second) obj.transform().SetAsFirstSibling();
    } else {
        obj.SetActive(true);
        obj.transform().SetAsFirstSibling();
    }
    isExpired[powerupName] = false;
    activeTimers[powerupName] = StartRoutine(Countdown(powerupName, image, duration));
}

// The name and image are taken by value because the routine outlives the call that started it, and
// a reference to the caller's string could dangle after the first wait.
Engine::Routine PowerupTimerUI::Countdown(std::string name, Engine::Ref<Engine::Image> image,
                                          float duration) {
    float remaining = duration;
    if (image) image->fillAmount = 1;
    // With a duration of 5, the fill is 0.6 once 2 seconds have passed. A duration of zero or less
    // skips the loop, so the division never sees zero and the image is hidden straight away.
    while (remaining > 0) {
        remaining -= gameObject().engine().time().deltaTime;
        if (image) image->fillAmount = remaining / duration;
        co_await Engine::Wait::NextFrame{};
    }
    if (image) {
        image->fillAmount = 0;
        image->gameObject().SetActive(false);
    }
    isExpired[name] = true;
}
