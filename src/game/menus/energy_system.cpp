/*
 * Keeps an energy count that is spent on request and refilled as time passes, and shows it as
 * text, bar and countdown. The state is the count plus the time of the last recharge; both are
 * written to the settings store on a change and read back at start, so time spent away counts as
 * well. A repeated call turns elapsed intervals into energy, while Update just redraws the
 * countdown. Time comes from Now(), which a replaceable clock can supply.
 */
#include "game/menus/energy_system.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_object.h"
#include "game/logging/log.h"
#include "game/platform/storage.h"

namespace {

struct EnergyStatics {
    Engine::Ref<EnergySystem> instance;
    EnergySystem::UtcClock clock;
};
EnergyStatics& Statics() {
    return Engine::Engine::Current().Static<EnergyStatics>();
}

// Reads exactly `digits` digits (min..max of them) at `pos`.
bool ReadNumber(std::string_view s, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    // The position moves past the digits read and the value is stored even when too few were
    // found, so callers give up on false. The callers' limit of four digits keeps the sum far from
    // overflow.
    int n = 0, count = 0;
    while (pos < s.size() && count < maxDigits &&
           std::isdigit(static_cast<unsigned char>(s[pos]))) {
        n = n * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    out = n;
    return count >= minDigits;
}

// The position advances on a match alone; at the end of the text the answer is false.
bool Expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// ---- time text ---------------------------------------------------------------------------

std::string EnergySystem::FormatTime(Clock::time_point t) {
    // Floor, unlike truncation, also rounds down before 1970, so the time of day is never
    // negative: half a second before the epoch becomes 12/31/1969 23:59:59. Fractions of a second
    // are lost in the text.
    const auto secs = std::chrono::floor<std::chrono::seconds>(t);
    const auto days = std::chrono::floor<std::chrono::days>(secs);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{secs - days};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d:%02d",
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(date.year()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buf;
}

// Accepts the layout FormatTime writes and a year-first one, and gives nullopt for anything else,
// leaving the fallback to the caller.
std::optional<EnergySystem::Clock::time_point> EnergySystem::ParseTime(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int first = 0;
    // The first number decides the layout. In "2024-03-05 07:08:09" it ends at position 4 before a
    // dash, so it is the year; in "03/05/2024 07:08:09" it ends at position 2 and is the month.
    if (!ReadNumber(text, pos, 1, 4, first)) return std::nullopt;
    if (pos < text.size() && text[pos] == '-' && pos == 4) {  // yyyy-MM-dd
        year = first;
        ++pos;
        if (!ReadNumber(text, pos, 1, 2, month) || !Expect(text, pos, '-') ||
            !ReadNumber(text, pos, 1, 2, day))
            return std::nullopt;
        if (pos >= text.size() || (text[pos] != ' ' && text[pos] != 'T')) return std::nullopt;
        ++pos;
    } else {  // MM/dd/yyyy
        month = first;
        if (!Expect(text, pos, '/') || !ReadNumber(text, pos, 1, 2, day) ||
            !Expect(text, pos, '/') || !ReadNumber(text, pos, 4, 4, year) ||
            !Expect(text, pos, ' '))
            return std::nullopt;
    }
    // The whole text must be used up, so a trailing fraction, zone or AM/PM mark makes the parse
    // fail.
    if (!ReadNumber(text, pos, 1, 2, hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, minute) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, second) || pos != text.size())
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // The digit counts still let through values such as month 13 or 30 February; ok() rejects
    // those by the calendar.
    if (year < 1 || !date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const std::chrono::sys_seconds at = std::chrono::sys_days{date} + std::chrono::hours{hour} +
                                        std::chrono::minutes{minute} + std::chrono::seconds{second};
    // The clock's ticks span some 290 years; a date beyond half of that either side of 1970 is
    // held at that edge, so it keeps its side of now (far ahead stays ahead) and the time
    // differences taken with now cannot overflow.
    constexpr auto kReach =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max() / 2);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::clamp(at.time_since_epoch(), -kReach, kReach)));
}

// ---- EnergySystem ------------------------------------------------------------------------

EnergySystem* EnergySystem::Instance() {
    return Statics().instance.get();
}

void EnergySystem::SetClock(Engine::Engine& engine, UtcClock clock) {
    engine.Static<EnergyStatics>().clock = std::move(clock);
}

EnergySystem::Clock::time_point EnergySystem::Now() const {
    const EnergyStatics& s = Statics();
    // An unset clock falls back to the real one.
    return s.clock ? s.clock() : Clock::now();
}

void EnergySystem::Awake() {
    EnergyStatics& s = Statics();
    // The first instance stays registered; a later one removes its whole object and never replaces
    // it.
    if (s.instance && s.instance.get() != this) {
        Engine::Engine::Current().Destroy(gameObject());
        return;
    }
    s.instance = this;
}

// The order matters: UpdateUI needs both the widgets found first and the loaded state.
void EnergySystem::Start() {
    FindUIElements();
    LoadEnergyState();
    UpdateUI();
    // The method is looked up by this string, so renaming TryRechargeEnergy means changing it too.
    // Time spent away is credited by this call, not by the load.
    InvokeRepeating("TryRechargeEnergy", 1.0f, energyRechargeInterval);
}

void EnergySystem::Update() {
    UpdateTimerUI();
}

bool EnergySystem::TryUseEnergy(std::int32_t amount) {
    // The amount is spent in full or not at all; a refusal changes and saves nothing.
    if (currentEnergy < amount) {
        Game::Log().Info("Not enough energy!");
        return false;
    }
    currentEnergy -= amount;
    SaveEnergyState();
    UpdateUI();
    return true;
}

void EnergySystem::AddEnergy(std::int32_t amount) {
    // Goes through the same clamp as a timed recharge but leaves lastRechargeTime alone, so the
    // running countdown is not restarted. The log line names the requested amount, even if the cap
    // let in less.
    RechargeEnergy(amount);
    Game::Log().Info("Added " + std::to_string(amount) + " energy.");
}

void EnergySystem::TryRechargeEnergy() {
    if (currentEnergy >= maxEnergy) return;
    const auto now = Now();
    const float elapsed = std::chrono::duration<float>(now - lastRechargeTime).count();
    // Only whole intervals count: with an interval of 60 s and an amount of 2, 150 s give 2 steps
    // and 4 energy. With a zero interval, no elapsed time gives NaN, which the negated test below
    // turns into 0.
    const float steps = std::floor(elapsed / energyRechargeInterval);
    // A clock moved back gives a negative count; a huge gap saturates (then clamps).
    const std::int32_t k = !(steps > 0)   ? 0
                           : steps > 1e9f ? 1000000000
                                          : static_cast<std::int32_t>(steps);
    if (k <= 0) return;
    // Multiplied in 64 bits, since a saturated count times the amount can exceed 32 bits; the next
    // line narrows it.
    const long long added = static_cast<long long>(k) * energyRechargeAmount;
    RechargeEnergy(static_cast<std::int32_t>(std::clamp<long long>(added, INT32_MIN, INT32_MAX)));
    lastRechargeTime = now;
    // RechargeEnergy has already saved, but with the old time. Without this second save a restart
    // would credit the same intervals again.
    SaveEnergyState();
}

void EnergySystem::RechargeEnergy(std::int32_t amount) {
    // The 64-bit sum cannot overflow before it is clamped: 8 of 10 plus 5 gives 13 and is held at
    // 10. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    const long long sum = static_cast<long long>(currentEnergy) + amount;
    currentEnergy =
        static_cast<std::int32_t>(std::clamp<long long>(sum, 0, std::max(0, maxEnergy)));
    SaveEnergyState();
    UpdateUI();
}

void EnergySystem::SaveEnergyState() {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    settings.SetInt(ENERGY_KEY, currentEnergy);
    settings.SetString(TIME_KEY, FormatTime(lastRechargeTime));
    // A failed save is reported on the console by the store; the values stay in memory.
    (void)settings.Save();
}

void EnergySystem::LoadEnergyState() {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    currentEnergy = settings.GetInt(ENERGY_KEY, baseEnergy);
    const auto now = Now();
    // On a first run the default is the present time, so nothing is credited. Text that does not
    // parse also falls back to now.
    const std::string text = settings.GetString(TIME_KEY, FormatTime(now));
    lastRechargeTime = ParseTime(text).value_or(now);
}

void EnergySystem::UpdateUI() {
    if (energyText)
        energyText->text = std::to_string(currentEnergy) + "/" + std::to_string(maxEnergy);
    if (energyBar) {
        // A maximum of zero would divide by zero, so the bar shows empty; otherwise 5 of 20 gives
        // 0.25.
        energyBar->SetValue(maxEnergy != 0
                                ? static_cast<float>(currentEnergy) / static_cast<float>(maxEnergy)
                                : 0.0f);
    }
    UpdateTimerUI();
}

void EnergySystem::UpdateTimerUI() {
    if (!timerText) return;
    if (currentEnergy >= maxEnergy) {
        timerText->text = "Full Energy";
        return;
    }
    // With an interval of 300 s and 175.4 s elapsed, 124.6 s remain, cut to 124 and shown as
    // "02:04".
    const double remaining = static_cast<double>(energyRechargeInterval) -
                             std::chrono::duration<double>(Now() - lastRechargeTime).count();
    if (remaining > 0) {
        const long long whole =
            static_cast<long long>(remaining);  // toward zero, as a span's parts
        char buf[48];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", (whole / 60) % 60, whole % 60);
        timerText->text = buf;
    } else {
        // The interval is over, but the repeated call has not credited it yet.
        timerText->text = "Recharging...";
    }
}

// References already set are kept. One that cannot be found stays empty, and the update methods
// then skip that widget.
void EnergySystem::FindUIElements() {
    Engine::Engine& engine = Engine::Engine::Current();
    if (!energyText) {
        if (Engine::SceneObject* o = engine.Find("Text_EnergyVal"))
            energyText = o->GetComponent<Engine::Text>();
        else
            Game::Log().Warning("EnergyText object not found in the scene.");
    }
    if (!energyBar) {
        if (Engine::SceneObject* o = engine.Find("EnergySlider"))
            energyBar = o->GetComponent<Engine::Slider>();
        else
            Game::Log().Warning("EnergyBar object not found in the scene.");
    }
    if (!timerText) {
        if (Engine::SceneObject* o = engine.Find("Text_Energy"))
            timerText = o->GetComponent<Engine::Text>();
        else
            Game::Log().Warning("TimerText object not found in the scene.");
    }
}
