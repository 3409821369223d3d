/*
 * Keeps typed key/value settings in memory and stores them as one JSON document. The constructor
 * loads the file; getters and setters then touch only the map, and nothing reaches the disk until
 * Save. Changes set dirty_, which a load or a successful save resets. Loading is all or nothing:
 * the helpers that decode fields throw on bad input, Load catches that, moves the file aside and
 * leaves the map empty.
 */
#include "engine/io/settings_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "engine/io/move_aside.h"
#include "engine/log/console.h"
#include "engine/text/ascii.h"
#include "engine/text/unicode.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// Load refuses a file whose format or version differs from these two, and treats it as damaged.
// Raising kVersion alone would therefore move existing settings aside and start empty.
constexpr const char* kFormat = "keepvale-settings";
constexpr int kVersion = 1;
// Settings files stay tiny; anything near this is not ours.
constexpr std::size_t kMaxSettingsFile = 8u * 1024u * 1024u;

// Turns pairs of hex digits back into bytes, in either letter case: "4b" gives (4 << 4) | 11 = 75,
// the byte 'K'. An empty string gives an empty result. An odd length or a foreign character
// throws, which makes Load reject the whole file.
std::string FromHex(std::string_view s) {
    if (s.size() % 2 != 0) throw std::runtime_error("odd hex length");
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::runtime_error("bad hex digit");
    };
    std::string out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2)
        out.push_back(static_cast<char>((nibble(s[i]) << 4) | nibble(s[i + 1])));
    return out;
}

// Writes a text field as "<name>" when it is UTF-8, else as "<name>Hex".
void PutText(Json& obj, const char* name, std::string_view text) {
    // The JSON library throws when it dumps a string that is not UTF-8, so other bytes must go in
    // as hex or Serialize would fail.
    if (Engine::Unicode::IsWellFormedUtf8(text))
        obj[name] = std::string(text);
    else
        obj[std::string(name) + "Hex"] = Ascii::HexEncode(text);
}

std::string GetText(const Json& obj, const char* name) {
    const auto plain = obj.find(name);
    const auto hex = obj.find(std::string(name) + "Hex");
    // Exactly one of the two spellings must be present: the two tests are equal when both are
    // missing and when both are there, and either case is refused.
    if ((plain == obj.end()) == (hex == obj.end()))
        throw std::runtime_error(std::string("entry needs one ") + name);
    if (plain != obj.end()) return plain->get<std::string>();
    return FromHex(hex->get<std::string>());
}

// JSON has no numbers for NaN and the infinities, so they are written as text that FloatFromJson
// knows. Widening to double is exact, so a finite value comes back as the same float.
Json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

float FloatFromJson(const Json& v) {
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        throw std::runtime_error("bad float text");
    }
    if (!v.is_number()) throw std::runtime_error("float value is not a number");
    return static_cast<float>(v.get<double>());
}

std::int32_t IntFromJson(const Json& v) {
    if (!v.is_number_integer()) throw std::runtime_error("int value is not an integer");
    // The parser stores non-negative integers as unsigned, so they are compared as such:
    // 2147483648 is refused here, not wrapped to a negative number. Only negative values from a
    // file reach the signed check below, where -2147483648 still passes.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::runtime_error("int value out of range");
        return static_cast<std::int32_t>(u);
    }
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() ||
        i > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("int value out of range");
    return static_cast<std::int32_t>(i);
}

// How many damaged copies are kept at most: "<file>.damaged" and "-2" up to this number
// (Engine::MoveAside's limit).
constexpr int kMaxDamagedCopies = 1000;

// Moves a damaged file out of the way under the first free name of "<file>.damaged",
// "<file>.damaged-2", "<file>.damaged-3", ... so that no earlier damaged copy is replaced.
// `text` tells where the file went, or that it could not be kept and why.
struct Aside {
    // Decides whether Load logs a warning (the old file still exists) or an error (the next save
    // overwrites it).
    bool kept = false;
    std::string text;
};
Aside KeepAside(const std::filesystem::path& file) {
    const MoveAsideResult moved = MoveAside(file, ".damaged");
    if (moved) return {true, "the file was moved to " + moved.to.string()};
    // MoveAside skips a taken name and goes on, so EEXIST comes back only after its last try:
    // every candidate name is in use.
    if (moved.status.errorCode != EEXIST)
        return {false, "it could not be moved aside (" + moved.status.error +
                           "), so the next save replaces it"};
    return {false, "it could not be kept: every name from " + file.filename().string() +
                       ".damaged to " + file.filename().string() + ".damaged-" +
                       std::to_string(kMaxDamagedCopies) +
                       " holds an earlier damaged copy (remove the old ones), so the next save "
                       "replaces it"};
}

}  // namespace

// file_ is built from the member folder_, because the parameter has already been moved from.
// Members are initialised in declaration order, so folder_ must be declared before file_.
SettingsStore::SettingsStore(Console& console, std::filesystem::path folder, std::string fileName)
    : console_(console), folder_(std::move(folder)), file_(folder_ / fileName) {
    Load();
}

// Replaces what is in memory, unsaved changes included, with the file's contents. A missing folder
// or file is a normal first start: the map stays empty and nothing is logged.
void SettingsStore::Load() {
    values_.clear();
    dirty_ = false;
    std::error_code ec;
    if (!std::filesystem::exists(folder_, ec)) return;

    ReadResult read = ReadFile(file_, kMaxSettingsFile);
    if (read.kind == ReadError::NotFound) return;

    std::string reason;
    // Any read error except NotFound ends up here, such as a file over the size cap, and is
    // handled like bad contents.
    if (!read) {
        reason = read.error;
    } else {
        try {
            const Json doc = Json::parse(read.bytes);
            if (!doc.is_object() || doc.value("format", "") != kFormat)
                throw std::runtime_error("not a settings file");
            if (doc.at("version").get<int>() != kVersion)
                throw std::runtime_error("unknown version");
            // Entries are gathered in a separate map and moved into values_ only at the end. If
            // the third entry is bad, the first two are dropped with it, so no half-loaded
            // settings are seen.
            std::map<std::string, Value, std::less<>> loaded;
            for (const Json& e : doc.at("values")) {
                if (!e.is_object()) throw std::runtime_error("entry is not an object");
                std::string key = GetText(e, "key");
                const std::string& type = e.at("type").get_ref<const std::string&>();
                Value value;
                if (type == "int")
                    value = IntFromJson(e.at("value"));
                else if (type == "float")
                    value = FloatFromJson(e.at("value"));
                else if (type == "string")
                    value = GetText(e, "value");
                else
                    throw std::runtime_error("unknown value type \"" + type + "\"");
                // emplace does not overwrite, it reports false for a key already present. Keys are
                // compared after decoding, so the same key given once as text and once as hex is
                // caught too.
                if (!loaded.emplace(std::move(key), std::move(value)).second)
                    throw std::runtime_error("duplicate key");
            }
            values_ = std::move(loaded);
            return;
        } catch (const std::exception& ex) {
            reason = ex.what();
        }
    }

    // Whatever made it unreadable, the file is kept under a name of its own before anything
    // can save over it; when it cannot be, the line says so.
    std::string message = "Stored settings in " + file_.string() + " are damaged (" + reason + ")";
    const Aside aside = KeepAside(file_);
    message += "; " + aside.text + "; starting with empty settings.";
    if (aside.kept)
        console_.Warning(message);
    else
        console_.Error(message);
}

// The stored type must match, as nothing is converted: after SetFloat("a", 1.0f), GetInt("a", 7)
// returns 7. GetFloat and GetString follow the same rule.
std::int32_t SettingsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

// Replaces any earlier value under the key, whatever its type. Like the other setters it marks the
// store dirty even when the value is unchanged.
void SettingsStore::SetInt(std::string_view key, std::int32_t value) {
    values_.insert_or_assign(std::string(key), Value(value));
    dirty_ = true;
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), Value(value));
    dirty_ = true;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
    dirty_ = true;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    // Deleting an absent key changes nothing, so it must not mark the store dirty.
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void SettingsStore::DeleteAll() {
    // Tested before the clear, since afterwards the map is always empty. An already empty store
    // keeps its dirty_ as it was.
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

// Builds the text that Load reads back. The map is ordered by key, so equal contents give equal
// text whatever the order of the calls that set them.
std::string SettingsStore::Serialize() const {
    Json entries = Json::array();
    for (const auto& [key, value] : values_) {
        Json e = Json::object();
        PutText(e, "key", key);
        // The type names must match those Load compares against. The last branch takes whatever is
        // left to be a string, so a new value type needs its own branch here and in Load.
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            e["type"] = "int";
            e["value"] = *i;
        } else if (const auto* f = std::get_if<float>(&value)) {
            e["type"] = "float";
            e["value"] = FloatToJson(*f);
        } else {
            e["type"] = "string";
            PutText(e, "value", std::get<std::string>(value));
        }
        entries.push_back(std::move(e));
    }
    Json doc = {{"format", kFormat}, {"version", kVersion}, {"values", std::move(entries)}};
    return doc.dump(1, '\t') + "\n";
}

// The folder is created first because SaveFileAtomically needs it to exist. On failure dirty_ is
// left alone, so pending changes still count as unsaved; that includes the case where the new file
// is in place but syncing its folder failed.
SaveResult SettingsStore::Save() {
    SaveResult result = EnsurePrivateDirectory(folder_);
    if (result) result = SaveFileAtomically(file_, Serialize());
    if (!result) {
        console_.Error("Could not save settings: " + result.error);
        return result;
    }
    dirty_ = false;
    return result;
}

}  // namespace Engine
