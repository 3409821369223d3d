/*
 * Turns three JSON files into shared gameplay assets. Each loader reads its whole file through
 * ReadFile, takes the top-level array with List, and builds entries with Field for plain values
 * and Resolve for template names. The first bad entry throws, so a caller gets a complete result
 * or none. Defaults for optional numbers come from the asset types themselves, since each new
 * object's own member value is passed as the fallback.
 */
#include "game/gameplay/data_assets.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/io/atomic_file.h"

namespace GameplayData {
namespace {

using json = nlohmann::json;

// Data assets are a few kilobytes; anything near this is not one.
constexpr std::size_t kMaxDataAssetBytes = 4u * 1024u * 1024u;

// Read and parse failures both leave as std::runtime_error, so callers need not know the JSON
// library's exception types.
json ReadFile(const std::string& dir, const char* file) {
    std::string path = dir + "/" + file;
    // A regular file only, so a FIFO or a device in its place fails at once instead of hanging.
    Engine::ReadResult read = Engine::ReadFile(path, kMaxDataAssetBytes);
    if (!read) throw std::runtime_error("Cannot read data asset " + read.error);
    try {
        return json::parse(read.bytes);
    } catch (const json::exception& e) {
        throw std::runtime_error("Malformed data asset " + path + ": " + e.what());
    }
}

// An empty name means no template and gives null without an error. A non-empty name must resolve;
// with an empty lookup function every such name counts as unknown.
Engine::TemplateRef Resolve(const TemplateLookup& templates, const std::string& name,
                            const char* file, const std::string& entry) {
    if (name.empty()) return nullptr;
    Engine::TemplateRef t = templates ? templates(name) : nullptr;
    if (!t)
        throw std::runtime_error(std::string(file) + ": " + entry +
                                 " names the unknown template '" + name + "'");
    return t;
}

// An absent key and an explicit null both give the fallback, while a value of the wrong type
// throws: "duration": "5" is refused when T is a number, not converted. T is deduced from the
// fallback unless the caller names it.
template <class T>
T Field(const json& j, const char* key, T fallback, const char* file, const std::string& entry) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        throw std::runtime_error(std::string(file) + ": " + entry + " has a bad '" + key + "'");
    }
}

// The result points into root, so root must outlive its use; the loaders keep it in a local for
// the whole loop. A root that is not an object fails here too, because find then gives end.
const json& List(const json& root, const char* key, const char* file) {
    auto it = root.find(key);
    if (it == root.end() || !it->is_array())
        throw std::runtime_error(std::string(file) + ": missing the list '" + key + "'");
    return *it;
}

}  // namespace

std::map<std::string, PowerupEffectRef> LoadPowerupEffects(const std::string& dir,
                                                           const TemplateLookup& templates) {
    const char* file = "powerups.json";
    json root = ReadFile(dir, file);
    std::map<std::string, PowerupEffectRef> out;
    for (const json& e : List(root, "effects", file)) {
        std::string name = Field<std::string>(e, "name", "", file, "an effect");
        std::string kind = Field<std::string>(e, "kind", "", file, name);
        // The name is the map key and labels the later errors, so it is required before anything
        // is built.
        if (name.empty())
            throw std::runtime_error(std::string(file) + ": an effect without a name");
        PowerupEffectRef effect;
        // The kind picks the concrete type, and only that type's fields are read; other keys in
        // the entry are ignored. A missing kind reads as empty and ends in the unknown-kind error.
        if (kind == "DamageBuff") {
            auto d = std::make_shared<DamageBuff>();
            d->boostedProjectileTemplate = Resolve(
                templates, Field<std::string>(e, "boostedProjectileTemplate", "", file, name), file,
                name);
            d->duration = Field(e, "duration", d->duration, file, name);
            effect = d;
        } else if (kind == "FirerateBuff") {
            auto d = std::make_shared<FirerateBuff>();
            d->amount = Field(e, "amount", d->amount, file, name);
            d->duration = Field(e, "duration", d->duration, file, name);
            effect = d;
        } else if (kind == "SplitShotBuff") {
            auto d = std::make_shared<SplitShotBuff>();
            d->duration = Field(e, "duration", d->duration, file, name);
            d->angleOffset = Field(e, "angleOffset", d->angleOffset, file, name);
            effect = d;
        } else if (kind == "HealthBuff") {
            auto d = std::make_shared<HealthBuff>();
            d->amount = Field(e, "amount", d->amount, file, name);
            effect = d;
        } else if (kind == "CooldownReductionBuff") {
            auto d = std::make_shared<CooldownReductionBuff>();
            d->amount = Field(e, "amount", d->amount, file, name);
            d->shieldRegenPercentage =
                Field(e, "shieldRegenPercentage", d->shieldRegenPercentage, file, name);
            effect = d;
        } else {
            throw std::runtime_error(std::string(file) + ": " + name + " has the unknown kind '" +
                                     kind + "'");
        }
        // If two effects share a name, the later one in the file replaces the earlier.
        out[name] = std::move(effect);
    }
    return out;
}

std::map<std::string, std::shared_ptr<const LootTable>> LoadLootTables(
    const std::string& dir, const TemplateLookup& templates) {
    const char* file = "loot_tables.json";
    json root = ReadFile(dir, file);
    std::map<std::string, std::shared_ptr<const LootTable>> out;
    for (const json& t : List(root, "tables", file)) {
        std::string name = Field<std::string>(t, "name", "", file, "a table");
        // Mutable only while it is filled here; the map hands it out as const.
        auto table = std::make_shared<LootTable>();
        for (const json& e : List(t, "entries", file)) {
            Loot l;
            l.lootName = Field<std::string>(e, "lootName", "", file, name);
            l.lootTemplate =
                Resolve(templates, Field<std::string>(e, "lootTemplate", "", file, name), file,
                        name + "/" + l.lootName);
            l.weight = Field(e, "weight", l.weight, file, name);
            // Written as a negated comparison so that NaN fails as well. A weight of 0.005 is
            // refused; an absent weight keeps the default from Loot and is tested like the others.
            if (!(l.weight >= 0.01f))
                throw std::runtime_error(std::string(file) + ": " + name + "/" + l.lootName +
                                         " has a weight below 0.01");
            table->lootList.push_back(std::move(l));
        }
        // Has to follow the loop, because the chances depend on the total weight of all the
        // entries.
        table->CalculateDropChances();
        out[name] = std::move(table);
    }
    return out;
}

std::vector<std::shared_ptr<const WaveSO>> LoadWaves(const std::string& dir,
                                                     const TemplateLookup& templates) {
    const char* file = "waves.json";
    json root = ReadFile(dir, file);
    std::vector<std::shared_ptr<const WaveSO>> out;
    int n = 0;
    for (const json& w : List(root, "waves", file)) {
        // Waves carry no name, so errors identify them by position, counted from 1: the first
        // entry is "wave 1".
        std::string entry = "wave " + std::to_string(++n);
        auto wave = std::make_shared<WaveSO>();
        // The list is optional: without an array here the wave keeps its default templates. An
        // element that is not a string is passed on as an empty name and takes its place in the
        // list as a null template.
        if (auto it = w.find("enemyTemplates"); it != w.end() && it->is_array())
            for (const json& t : *it)
                wave->enemyTemplates.push_back(
                    Resolve(templates, t.is_string() ? t.get<std::string>() : "", file, entry));
        wave->enemyCount = Field(w, "enemyCount", wave->enemyCount, file, entry);
        wave->spawnInterval = Field(w, "spawnInterval", wave->spawnInterval, file, entry);
        // Zero is accepted for both values; a count of -1 or an interval of -0.5 is refused, and
        // the negated test also catches a NaN interval.
        if (wave->enemyCount < 0 || !(wave->spawnInterval >= 0))
            throw std::runtime_error(std::string(file) + ": " + entry +
                                     " has a negative count or interval");
        out.push_back(std::move(wave));
    }
    // The vector keeps the order of the file.
    return out;
}

}  // namespace GameplayData
