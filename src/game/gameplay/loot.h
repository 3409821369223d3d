// Loot drops: a weighted table (a shared data asset) and the LootBag on an enemy that drops the
// chosen pickup where the enemy died.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/template.h"

struct Loot {
    Engine::TemplateRef lootTemplate;  // empty: an outcome of no drop
    std::string lootName;
    float weight = 1.0f;
    float chancePercent = 0;
};

struct LootTable {
    std::vector<Loot> lootList;
    float totalWeight = 0;

    // Draws in [0, totalWeight] with the stored total; the entry whose running sum first
    // exceeds the draw, or none.
    const Loot* GetRandomLoot(Engine::Random& random) const;
    // The entry a given draw picks: the first whose running sum of weights exceeds it, or none.
    const Loot* GetLootForDraw(float draw) const;
    // Recomputes totalWeight and every chancePercent (done when a table is loaded).
    void CalculateDropChances();
};

class LootBag : public Engine::Component {
public:
    std::shared_ptr<const LootTable> lootTable;
    void DropLoot(Engine::Vector3 spawnPosition);
};
