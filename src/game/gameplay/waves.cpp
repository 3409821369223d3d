/*
 * Plays a wave as a routine: a countdown, spawns at a fixed pause, then a wait until the spawner
 * has no enemy left. The activeEnemies list joins the two halves: a spawn adds to it, while a
 * death event or the sweep in AreAllEnemiesDefeated takes from it. currentWaveIndex picks a
 * designed wave or, past the end of that list, feeds the generator, and it moves on once the wave
 * is cleared.
 */
#include "game/gameplay/waves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/gameplay/enemies.h"

// ---------------------------------------------------------------- EnemySpawner

void EnemySpawner::SpawnEnemy(const std::vector<Engine::TemplateRef>& enemyTemplates) {
    const std::vector<Engine::TemplateRef>* list = &enemyTemplates;
    if (list->empty()) list = &enemyPool;
    if (list->empty()) return;
    Engine::Engine& e = gameObject().engine();
    int index = e.random().Range(0, static_cast<int>(list->size()));
    const Engine::TemplateRef& tmpl = (*list)[static_cast<std::size_t>(index)];
    // An unset template skips this spawn without a new draw, so a wave can bring fewer enemies
    // than its count.
    if (!tmpl) return;
    Engine::Vector3 at = GetRandomSpawnPosition();
    Engine::SceneObject& enemy = e.Instantiate(*tmpl, at, Engine::Quaternion::identity());
    Engine::Ref<Engine::SceneObject> ref(enemy);
    activeEnemies.push_back(ref);
    // An enemy without EnemyHealth has no death event to report; it stays listed until its object
    // is gone and the sweep in AreAllEnemiesDefeated drops it.
    if (auto* health = enemy.GetComponent<EnemyHealth>()) {
        Engine::Ref<EnemySpawner> self(this);
        health->OnDeath.AddListener([self, ref] {
            // The enemy can outlive the spawner, so the captured reference is tested before use.
            if (self) self->OnEnemyDefeated(ref);
        });
    }
}

void EnemySpawner::OnEnemyDefeated(const Engine::Ref<Engine::SceneObject>& enemy) {
    auto it = std::find_if(activeEnemies.begin(), activeEnemies.end(),
                           [&](const Engine::Ref<Engine::SceneObject>& r) { return r == enemy; });
    if (it != activeEnemies.end()) activeEnemies.erase(it);
}

bool EnemySpawner::AreAllEnemiesDefeated() {
    std::erase_if(activeEnemies, [](const Engine::Ref<Engine::SceneObject>& r) { return !r; });
    return activeEnemies.empty();
}

Engine::Vector3 EnemySpawner::GetRandomSpawnPosition() {
    Engine::Random& r = gameObject().engine().random();
    // Half the size goes to either side: centre 10 with size 4 gives x between 8 and 12. The
    // height stays at the centre's y.
    float x = spawnAreaCenter.x + r.Range(-spawnAreaSize.x / 2, spawnAreaSize.x / 2);
    float z = spawnAreaCenter.z + r.Range(-spawnAreaSize.z / 2, spawnAreaSize.z / 2);
    return {x, spawnAreaCenter.y, z};
}

// ---------------------------------------------------------------- WaveSpawner

void WaveSpawner::Awake() {
    if (enemySpawner) return;
    enemySpawner = gameObject().engine().FindObjectOfType<EnemySpawner>();
    if (!enemySpawner)
        gameObject().engine().console().Error("WaveSpawner: No EnemySpawner found in the scene!");
}

void WaveSpawner::StartNextWave() {
    if (isSpawning) return;
    StartRoutine(SpawnWaveRoutine());
}

WaveSO WaveSpawner::GenerateWave(int index, const std::vector<Engine::TemplateRef>& pool,
                                 Engine::Random& random) {
    WaveSO w;
    w.enemyCount = random.Range(5, 10) + index;
    // Index 0 pauses 1.0 s and index 10 pauses 0.5 s; from index 14 on the floor of 0.3 s holds.
    w.spawnInterval = std::clamp(1.0f - 0.05f * static_cast<float>(index), 0.3f, 1.0f);
    w.enemyTemplates = pool;
    return w;
}

Engine::Routine WaveSpawner::SpawnWaveRoutine() {
    isSpawning = true;
    co_await CountdownRoutine();

    std::shared_ptr<const WaveSO> wave;
    if (currentWaveIndex < static_cast<int>(predefinedWaves.size()))
        wave = predefinedWaves[static_cast<std::size_t>(currentWaveIndex)];
    // A null entry among the designed waves is replaced by a generated wave, just like an index
    // past the end.
    const bool generated = !wave;
    if (generated) {
        static const std::vector<Engine::TemplateRef> kNone;
        wave = std::make_shared<const WaveSO>(
            GenerateWave(currentWaveIndex, enemySpawner ? enemySpawner->enemyPool : kNone,
                         gameObject().engine().random()));
    }
    OnWaveStart.Raise(currentWaveIndex + 1);

    for (int i = 0; i < wave->enemyCount; ++i) {
        // A generated wave picks from the spawner's pool itself, as it stands at each spawn.
        if (enemySpawner)
            enemySpawner->SpawnEnemy(generated ? enemySpawner->enemyPool : wave->enemyTemplates);
        // The pause also follows the last spawn, so the wait for defeat begins one interval after
        // it.
        co_await Engine::Wait::Seconds{wave->spawnInterval};
    }
    co_await Engine::Wait::Until{
        [this] { return !enemySpawner || enemySpawner->AreAllEnemiesDefeated(); }};

    // Flag and index change before the event, so a listener that calls StartNextWave passes its
    // guard and gets the following wave.
    isSpawning = false;
    currentWaveIndex++;
    OnWaveCleared.Raise();
}

Engine::Routine WaveSpawner::CountdownRoutine() {
    float t = 3.0f;
    if (waveCounterPanel) waveCounterPanel->SetActive(true);
    while (t > 0) {
        if (countdownText) countdownText->text = std::to_string(static_cast<int>(std::ceil(t)));
        co_await Engine::Wait::Seconds{1.0f};
        t -= 1.0f;
    }
    if (countdownText) {
        countdownText->text = "Ready!";
        co_await Engine::Wait::Seconds{1.0f};
        if (countdownText) countdownText->text = "";
    }
    if (waveCounterPanel) waveCounterPanel->SetActive(false);
}
