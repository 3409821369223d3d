// Play energy: the menu scene's store of the energy a game costs. It keeps the energy and
// the time of the last recharge in the stored settings ("PlayerEnergy", "LastRechargeTime"),
// adds energy for every full recharge interval that has passed (also while the app was
// closed), and shows the energy, a bar and a countdown to the next recharge.
//
// The recharge is applied by a check that runs 1 s after start and then every interval, on
// the scaled game clock. Times are wall-clock UTC, from a clock that tests can replace per
// engine (SetClock).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/ui/controls.h"

class EnergySystem : public Engine::Component {
public:
    using Clock = std::chrono::system_clock;
    using UtcClock = std::function<Clock::time_point()>;

    // ---- scene data (construction values are the defaults)
    std::int32_t baseEnergy = 10;           // energy of a player who has none stored
    std::int32_t maxEnergy = 20;            // cap that recharging reaches
    float energyRechargeInterval = 300.0f;  // seconds per recharge step and check period
    std::int32_t energyRechargeAmount = 1;  // energy per full interval
    Engine::Ref<Engine::Text> energyText;   // "current/max"; looked up as "Text_EnergyVal"
    Engine::Ref<Engine::Slider> energyBar;  // current / max; looked up as "EnergySlider"
    Engine::Ref<Engine::Text> timerText;    // countdown; looked up as "Text_Energy"

    static constexpr const char* ENERGY_KEY = "PlayerEnergy";
    static constexpr const char* TIME_KEY = "LastRechargeTime";

    // The registered store, or none (a destroyed one counts as none).
    static EnergySystem* Instance();
    // Replaces the wall clock for this engine (tests); an empty function restores it.
    static void SetClock(Engine::Engine& engine, UtcClock clock);

    void Awake() override;
    void Start() override;
    void Update() override;

    // Spends `amount` when there is that much: saves, updates the display, true.
    // Otherwise "Not enough energy!" and false.
    bool TryUseEnergy(std::int32_t amount);
    // Adds (or with a negative amount removes) energy, clamped to 0..maxEnergy.
    void AddEnergy(std::int32_t amount);
    std::int32_t GetCurrentEnergy() const { return currentEnergy; }
    Clock::time_point LastRechargeTime() const { return lastRechargeTime; }

    // The scheduled check (public as a named operation for the repeated call).
    void TryRechargeEnergy();

    // The stored text form of a time, to whole seconds, UTC, without a zone:
    // "MM/dd/yyyy HH:mm:ss" (the invariant general date-and-time form).
    static std::string FormatTime(Clock::time_point t);
    // Reads that form (and the ISO forms "yyyy-MM-dd HH:mm:ss" / "yyyy-MM-ddTHH:mm:ss"),
    // with surrounding blanks; none for anything else, including impossible dates.
    static std::optional<Clock::time_point> ParseTime(std::string_view text);

    KV_OPERATIONS(EnergySystem, KV_OP(EnergySystem, TryRechargeEnergy))

private:
    Clock::time_point Now() const;
    void RechargeEnergy(std::int32_t amount);
    void SaveEnergyState();
    void LoadEnergyState();
    void UpdateUI();
    void UpdateTimerUI();
    void FindUIElements();

    std::int32_t currentEnergy = 0;
    Clock::time_point lastRechargeTime{};
};

// The play button's target: spends one energy, then loads the scene behind the loading
// screen. Bound in scene data with the scene's name.
class SceneLoader : public Engine::Component {
public:
    void LoadScene(const std::string& sceneName);
};
