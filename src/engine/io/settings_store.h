// The stored-settings store: int, float and text values by key, kept in memory and written to
// one JSON file only by Save(). Main thread only (not internally locked).
//
// Type rules (as a typical prefs store): every key holds one value of one type; a Set of
// another type replaces it. A Get with a type other than the stored one returns the default
// (GetString on an int key gives the default, not "5"). HasKey is true for a value of any type.
//
// Keys and text values are arbitrary bytes, not only UTF-8; they survive a save and reload
// unchanged. A settings file that is damaged on disk (not JSON, wrong types, truncated,
// unreadable) is reported once on the console as a warning, moved aside to "<file>.damaged"
// (or, when that name is taken by an earlier damaged copy, "<file>.damaged-2", "-3", ... up to
// "-1000"; no copy is ever replaced), and the store starts empty. When it cannot be moved (all
// those names taken, or the rename fails) the report is an error that says so and that the
// next save replaces the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/io/atomic_file.h"

namespace Engine {

class Console;

class SettingsStore {
public:
    static constexpr const char* kDefaultFileName = "settings.json";

    // Reads `folder`/`fileName` at once if it exists. `folder` is created (0700) by the first
    // Save() if missing. `console` must outlive the store.
    SettingsStore(Console& console, std::filesystem::path folder,
                  std::string fileName = kDefaultFileName);

    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);  // NaN and infinities are kept as such
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value through SaveFileAtomically. On failure the error is also written to
    // the console as "Could not save settings: <error>", and the values stay in memory.
    [[nodiscard]] SaveResult Save();

    // True when values changed since the last successful Save() (or load).
    bool IsDirty() const { return dirty_; }
    const std::filesystem::path& FilePath() const { return file_; }

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    void Load();
    std::string Serialize() const;

    Console& console_;
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace Engine
