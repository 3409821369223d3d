// Feeds the chain client's trace events into the process-wide logger. The chain client only
// knows a level and an already formatted line; the line is written exactly as it is (braces
// in it are not treated as template holes), to whatever logger is current at that moment.
#pragma once

#include <functional>
#include <string_view>

#include "services/logging/log_event.h"

namespace Engine::Logging {

class ChainTraceBridge {
public:
    // A trace callback shape a client library can hold without knowing this logger.
    using TraceFunction = std::function<void(LogEventLevel level, std::string_view message)>;

    // Writes one event (level, message text, optional failure text) to Log::GetLogger().
    void Trace(LogEventLevel level, std::string_view message,
               std::string_view exception = {}) const;

    // A callback that forwards to Trace; it holds no reference to this bridge.
    static TraceFunction AsFunction();
};

}  // namespace Engine::Logging
