// Loading of the gameplay's data assets from JSON files in a data directory (data/gameplay/):
// powerup effects, loot tables and designed waves. Templates are named in the files and
// resolved through the caller's lookup, so the scene decides what each name builds. Loaded
// assets are shared and immutable; a malformed file or an unknown name throws
// std::runtime_error naming the file and the entry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/template.h"
#include "game/gameplay/loot.h"
#include "game/gameplay/powerups.h"
#include "game/gameplay/waves.h"

namespace GameplayData {

// Template by name; null when the name is unknown.
using TemplateLookup = std::function<Engine::TemplateRef(std::string_view)>;

// <dir>/powerups.json: {"effects": [{"name", "kind", ...fields of the kind}]}
std::map<std::string, PowerupEffectRef> LoadPowerupEffects(const std::string& dir,
                                                           const TemplateLookup& templates);
// <dir>/loot_tables.json: {"tables": [{"name", "entries": [{"lootName", "lootTemplate",
// "weight"}]}]} The total weight and the chances are computed here.
std::map<std::string, std::shared_ptr<const LootTable>> LoadLootTables(
    const std::string& dir, const TemplateLookup& templates);
// <dir>/waves.json: {"waves": [{"enemyTemplates": [names], "enemyCount", "spawnInterval"}]}
std::vector<std::shared_ptr<const WaveSO>> LoadWaves(const std::string& dir,
                                                     const TemplateLookup& templates);

}  // namespace GameplayData
