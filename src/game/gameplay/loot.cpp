/*
 * Picks a weighted random entry from a shared table and spawns its pickup. CalculateDropChances
 * must have run after the last change of weights, since draws use the stored total.
 */
#include "game/gameplay/loot.h"

#include "engine/core/engine.h"

const Loot* LootTable::GetRandomLoot(Engine::Random& random) const {
    if (lootList.empty()) return nullptr;
    return GetLootForDraw(random.Range(0.0f, totalWeight));
}

// With weights 1 and 3, a draw of 0.5 picks the first entry, 1.0 the second, and 4.0 none.
const Loot* LootTable::GetLootForDraw(float draw) const {
    float sum = 0;
    for (const Loot& l : lootList) {
        sum += l.weight;
        if (draw < sum) return &l;
    }
    return nullptr;
}

void LootTable::CalculateDropChances() {
    totalWeight = 0;
    for (const Loot& l : lootList) totalWeight += l.weight;
    // The test avoids dividing by zero when the weights add up to nothing.
    for (Loot& l : lootList) l.chancePercent = totalWeight > 0 ? l.weight / totalWeight * 100 : 0;
}

void LootBag::DropLoot(Engine::Vector3 spawnPosition) {
    Engine::Engine& e = gameObject().engine();
    if (!lootTable) {
        e.console().Warning("LootBag: No LootTable assigned.");
        return;
    }
    const Loot* entry = lootTable->GetRandomLoot(e.random());
    if (!entry || !entry->lootTemplate) {
        e.console().Info("LootBag: No loot dropped.");
        return;
    }
    e.Instantiate(*entry->lootTemplate, spawnPosition, Engine::Quaternion::identity());
}
