// The chain client's diagnostic output on the engine console.
//  - VeyraConsoleSink writes each event it receives as one console info line:
//    "[Kore API] " followed by the rendered message (level, time, properties and attached
//    failure are not written).
//  - VeyraConsoleSinkExtensions::VeyraConsole adds such a sink (minimum level Verbose) to a
//    logger configuration.
//  - LogManager, when created, installs a fresh process-wide logger of minimum level Warning
//    with that one sink, replacing whatever logger was installed before.
// The game's own components never write through this logger; only the chain client does.
#pragma once

#include "engine/core/component.h"
#include "services/logging/logger.h"

namespace Assets::Scripts::Logging {

class VeyraConsoleSink final : public Engine::Logging::ILogEventSink {
public:
    static constexpr const char* kPrefix = "[Kore API] ";
    // Any thread. Writes to the console of the engine that exists at that moment; without
    // an engine the event is dropped.
    void Emit(const Engine::Logging::LogEvent& logEvent) override;
};

struct VeyraConsoleSinkExtensions {
    static Engine::Logging::LoggerConfiguration& VeyraConsole(
        Engine::Logging::LoggerSinkConfiguration& loggerConfiguration);
};

class LogManager : public Engine::Component {
public:
    void Awake() override;
};

}  // namespace Assets::Scripts::Logging
