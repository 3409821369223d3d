// Fuzzes the JSON readers: any text either raises JsonError or reads cleanly. A record that
// was read writes without error and reads back equal (and writes the same text again); a
// dictionary that was read gives values whose JSON, put back into an object, reads back to
// the same dictionary. Any other exception escapes and is reported as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/json/json.h"

namespace {

struct Inner {
    int x = 0;
    std::string label;
    bool operator==(const Inner&) const = default;
};
KV_JSON_RECORD(Inner, x, label)

// One field of every supported kind, the way the backend bodies and envelopes use them.
struct Envelope {
    bool success = false;
    std::string message;
    int count = 7;
    std::int64_t big = 0;
    unsigned small = 0;
    double ratio = 0.5;
    float level = 1.0f;
    Inner data;
    std::vector<Inner> items;
    std::vector<std::string> tags;
    std::optional<int> maybe;
    std::optional<Inner> extra;
    bool operator==(const Envelope&) const = default;
};
KV_JSON_RECORD(Envelope, success, message, count, big, small, ratio, level, data, items, tags,
               maybe, extra)

void CheckRecord(std::string_view text) {
    std::optional<Envelope> record;
    try {
        record = Json::FromJson<Envelope>(text);
    } catch (const Json::JsonError&) {
        return;
    }
    if (!record) {
        if (!text.empty()) std::abort();  // only empty text reads as no record
        return;
    }
    const std::string written = Json::ToJson(*record);  // must not throw for a read record
    const auto again = Json::FromJson<Envelope>(written);
    if (!again || !(*again == *record)) std::abort();
    if (Json::ToJson(*again) != written) std::abort();
}

void CheckDictionary(std::string_view text) {
    std::optional<Json::Dictionary> dict;
    try {
        dict = Json::ReadDictionary(text);
    } catch (const Json::JsonError&) {
        return;
    }
    if (!dict) return;
    std::string rebuilt = "{";
    for (const auto& [key, value] : *dict) {
        if (rebuilt.size() > 1) rebuilt += ',';
        rebuilt += Json::DictionaryValue(false, true, key).ToJson();
        rebuilt += ':';
        rebuilt += value.ToJson();
        if (!value.IsNull()) (void)value.ToText();
    }
    rebuilt += '}';
    const auto again = Json::ReadDictionary(rebuilt);
    if (!again || again->size() != dict->size()) std::abort();
    for (const auto& [key, value] : *dict) {
        auto it = again->find(key);
        if (it == again->end() || it->second.IsNull() != value.IsNull() ||
            it->second.IsString() != value.IsString() || it->second.ToJson() != value.ToJson())
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckRecord(text);
    CheckDictionary(text);
    return 0;
}
