/*
 * Stores log lines and passes them on: Write keeps a line while capture is on and then hands it to
 * the listener, and the queries search the kept lines for an exact text. One mutex guards the
 * flag, the lines and the listener.
 */
#include "engine/log/console.h"

namespace Engine {

void Console::Write(LogLevel level, std::string_view text) {
    // The listener is copied under the lock and called after its release, so it may itself write a
    // line; called inside, it would lock the same non-recursive mutex twice.
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        if (capture_) lines_.push_back({level, std::string(text)});
        listener = listener_;
    }
    if (listener) listener(LogLine{level, std::string(text)});
}

void Console::SetCapture(bool on) {
    std::lock_guard lock(mutex_);
    capture_ = on;
}

std::vector<LogLine> Console::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void Console::ClearLines() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool Console::Contains(std::string_view text) const { return Count(text) > 0; }

bool Console::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.level == level && l.text == text) return true;
    return false;
}

int Console::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_)
        if (l.text == text) ++n;
    return n;
}

void Console::SetListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

const char* Console::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace Engine
