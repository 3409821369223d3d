// The engine console: every log line of the system goes through here, at one of three levels.
// The headless runner prints lines as "[info] ...", "[warning] ...", "[error] ...";
// tests capture them and assert on exact texts.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// Thread-safe: lines may be written from any thread; listeners run on the writing thread.
class Console {
public:
    using Listener = std::function<void(const LogLine&)>;

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // Keep every line in memory (tests read them with Lines()).
    void SetCapture(bool on);
    std::vector<LogLine> Lines() const;
    void ClearLines();
    // True when a line with exactly this text (at any level, or the given one) was written.
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;

    // Called for every line (the headless runner prints through one).
    void SetListener(Listener listener);

    static const char* LevelName(LogLevel level);

private:
    mutable std::mutex mutex_;
    bool capture_ = true;
    std::vector<LogLine> lines_;
    Listener listener_;
};

}  // namespace Engine
