#include "game/menus/energy_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/scene_object.h"
#include "game/platform/storage.h"

namespace {

struct EnergyStatics {
    Engine::Ref<EnergySystem> instance;
    EnergySystem::UtcClock clock;
};
EnergyStatics& Statics() {
    return Engine::Engine::Current().Static<EnergyStatics>();
}

Engine::Console& Log() {
    return Engine::Engine::Current().console();
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `digits` digits (min..max of them) at `pos`.
bool ReadNumber(std::string_view s, std::size_t& pos, int minDigits, int maxDigits, int& out) {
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

bool Expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// ---- time text ---------------------------------------------------------------------------

std::string EnergySystem::FormatTime(Clock::time_point t) {
    const std::time_t secs = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<EnergySystem::Clock::time_point> EnergySystem::ParseTime(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int first = 0;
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
    if (!ReadNumber(text, pos, 1, 2, hour) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, minute) || !Expect(text, pos, ':') ||
        !ReadNumber(text, pos, 2, 2, second) || pos != text.size())
        return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const long long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const long long total = days * 86400LL + hour * 3600LL + minute * 60LL + second;
    return Clock::time_point(std::chrono::seconds(total));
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
    return s.clock ? s.clock() : Clock::now();
}

void EnergySystem::Awake() {
    EnergyStatics& s = Statics();
    if (s.instance && s.instance.get() != this) {
        Engine::Engine::Current().Destroy(gameObject());
        return;
    }
    s.instance = this;
}

void EnergySystem::Start() {
    FindUIElements();
    LoadEnergyState();
    UpdateUI();
    InvokeRepeating("TryRechargeEnergy", 1.0f, energyRechargeInterval);
}

void EnergySystem::Update() {
    UpdateTimerUI();
}

bool EnergySystem::TryUseEnergy(std::int32_t amount) {
    if (currentEnergy < amount) {
        Log().Info("Not enough energy!");
        return false;
    }
    currentEnergy -= amount;
    SaveEnergyState();
    UpdateUI();
    return true;
}

void EnergySystem::AddEnergy(std::int32_t amount) {
    RechargeEnergy(amount);
    Log().Info("Added " + std::to_string(amount) + " energy.");
}

void EnergySystem::TryRechargeEnergy() {
    if (currentEnergy >= maxEnergy) return;
    const auto now = Now();
    const float elapsed = std::chrono::duration<float>(now - lastRechargeTime).count();
    const float steps = std::floor(elapsed / energyRechargeInterval);
    // A clock moved back gives a negative count; a huge gap saturates (then clamps).
    const std::int32_t k = !(steps > 0)   ? 0
                           : steps > 1e9f ? 1000000000
                                          : static_cast<std::int32_t>(steps);
    if (k <= 0) return;
    const long long added = static_cast<long long>(k) * energyRechargeAmount;
    RechargeEnergy(static_cast<std::int32_t>(std::clamp<long long>(added, INT32_MIN, INT32_MAX)));
    lastRechargeTime = now;
    SaveEnergyState();
}

void EnergySystem::RechargeEnergy(std::int32_t amount) {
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
    const std::string text = settings.GetString(TIME_KEY, FormatTime(now));
    lastRechargeTime = ParseTime(text).value_or(now);
}

void EnergySystem::UpdateUI() {
    if (energyText)
        energyText->text = std::to_string(currentEnergy) + "/" + std::to_string(maxEnergy);
    if (energyBar) {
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
    const double remaining = static_cast<double>(energyRechargeInterval) -
                             std::chrono::duration<double>(Now() - lastRechargeTime).count();
    if (remaining > 0) {
        const long long whole =
            static_cast<long long>(remaining);  // toward zero, as a span's parts
        char buf[48];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld", (whole / 60) % 60, whole % 60);
        timerText->text = buf;
    } else {
        timerText->text = "Recharging...";
    }
}

void EnergySystem::FindUIElements() {
    Engine::Engine& engine = Engine::Engine::Current();
    if (!energyText) {
        if (Engine::SceneObject* o = engine.Find("Text_EnergyVal"))
            energyText = o->GetComponent<Engine::Text>();
        else
            Log().Warning("EnergyText object not found in the scene.");
    }
    if (!energyBar) {
        if (Engine::SceneObject* o = engine.Find("EnergySlider"))
            energyBar = o->GetComponent<Engine::Slider>();
        else
            Log().Warning("EnergyBar object not found in the scene.");
    }
    if (!timerText) {
        if (Engine::SceneObject* o = engine.Find("Text_Energy"))
            timerText = o->GetComponent<Engine::Text>();
        else
            Log().Warning("TimerText object not found in the scene.");
    }
}
