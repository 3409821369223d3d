// Waves: WaveSO (one designed wave), WaveSpawner (countdown, spawning, all-defeated wait, then
// generated waves after the designed ones) and EnemySpawner (random points of the spawn box,
// tracking of living enemies).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/routine/routine.h"

namespace Engine {
class Text;
class SceneObject;
}  // namespace Engine

// One wave: its enemy templates (empty: the spawner's pool), count and pause after each spawn.
struct WaveSO {
    std::vector<Engine::TemplateRef> enemyTemplates;
    int enemyCount = 0;
    float spawnInterval = 1.0f;  // seconds of game time
};

class EnemySpawner : public Engine::Component {
public:
    Engine::Vector3 spawnAreaCenter{};
    Engine::Vector3 spawnAreaSize{};
    std::vector<Engine::TemplateRef> enemyPool;
    std::vector<Engine::Ref<Engine::SceneObject>> activeEnemies;

    void SpawnEnemy(const std::vector<Engine::TemplateRef>& enemyTemplates);
    bool AreAllEnemiesDefeated();
    const std::vector<Engine::TemplateRef>& GetEnemyPool() const { return enemyPool; }

private:
    Engine::Vector3 GetRandomSpawnPosition();
    void OnEnemyDefeated(const Engine::Ref<Engine::SceneObject>& enemy);
};

class WaveSpawner : public Engine::Component {
public:
    std::vector<std::shared_ptr<const WaveSO>> predefinedWaves;
    Engine::Ref<EnemySpawner> enemySpawner;
    Engine::Ref<Engine::Text> countdownText;
    Engine::Ref<Engine::SceneObject> waveCounterPanel;
    Engine::Signal<int> OnWaveStart;  // wave number, from 1
    Engine::Signal<> OnWaveCleared;
    int currentWaveIndex = 0;
    bool isSpawning = false;

    void StartNextWave();
    void Awake() override;

    // The wave played at `index` when it is generated (count and pause grow/shrink with it).
    static WaveSO GenerateWave(int index, const std::vector<Engine::TemplateRef>& pool,
                               Engine::Random& random);

private:
    Engine::Routine SpawnWaveRoutine();
    Engine::Routine CountdownRoutine();
};
