// The game scene "GameScene": the field, turret, player, shield, spawner, enemies, bullets,
// pickups, the playing and game-over screens and the feedback components, wired together.
// Object templates and data assets (data/gameplay/*.json) are made once per engine and shared
// by every load of the scene.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "game/gameplay/loot.h"
#include "game/gameplay/powerups.h"
#include "game/gameplay/waves.h"
#include "scenes/game_layers.h"

namespace Scenes {
// Builds the scene into the engine (the scene registry registers it as "GameScene").
void BuildGameScene(Engine::Engine& engine);
}  // namespace Scenes

// The folder holding the gameplay data files (powerups.json, loot_tables.json, waves.json).
// Unless set, the packaged data folder's "gameplay" (when storage is installed), else the
// repository's data/gameplay. Set it before the first build of the scene.
void SetGameDataDirectory(Engine::Engine& engine, std::filesystem::path dir);
std::filesystem::path GameDataDirectory(Engine::Engine& engine);

// The shared templates and data of the scene.
struct GameSceneAssets {
    Engine::TemplateRef towerBullet;         // "TowerBullet", tag "Projectile"
    Engine::TemplateRef towerBulletBoosted;  // "TowerBulletBoosted", tag "Projectile"
    Engine::TemplateRef enemyBullet;         // "EnemyBullet", tag "EnemyProjectile"
    Engine::TemplateRef meleeEnemy;          // "MeleeEnemy", tag "Enemy"
    Engine::TemplateRef rangedEnemy;         // "RangedEnemy", tag "Enemy"
    Engine::TemplateRef hitEffect;           // "HitEffect"
    Engine::TemplateRef shieldRipple;        // "ShieldRipple" (first child carries the particles)
    std::map<std::string, Engine::TemplateRef> pickups;  // by effect name: "Pickup_" + name
    std::map<std::string, PowerupEffectRef> effects;
    std::map<std::string, std::shared_ptr<const LootTable>> lootTables;
    std::vector<std::shared_ptr<const WaveSO>> waves;
    std::shared_ptr<const Engine::AnimatorController> enemyAnimator;
    std::string loadError;  // empty when every data file loaded
};

// Made on first use (loading the data files); later calls return the same assets.
const GameSceneAssets& GetGameSceneAssets(Engine::Engine& engine);
