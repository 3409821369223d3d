/*
 * Carries structured log events to the engine console: LogManager::Awake builds a logger around
 * one console sink and installs it process-wide, after which events that pass the logger's level
 * reach Emit.
 */
#include "game/logging/log_manager.h"

#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace Assets::Scripts::Logging {

void VeyraConsoleSink::Emit(const Engine::Logging::LogEvent& logEvent) {
    if (!Engine::Engine::HasCurrent()) return;
    Engine::Engine::Current().console().Info(std::string(kPrefix) + logEvent.RenderMessage());
}

Engine::Logging::LoggerConfiguration& VeyraConsoleSinkExtensions::VeyraConsole(
    Engine::Logging::LoggerSinkConfiguration& loggerConfiguration) {
    // Verbose makes the sink accept all levels, which leaves filtering to the logger's own
    // minimum.
    return loggerConfiguration.Sink(std::make_shared<VeyraConsoleSink>(),
                                    Engine::Logging::LogEventLevel::Verbose);
}

void LogManager::Awake() {
    Engine::Logging::LoggerConfiguration config;
    config.MinimumLevel.Warning();
    VeyraConsoleSinkExtensions::VeyraConsole(config.WriteTo);
    Engine::Logging::Log::SetLogger(config.CreateLogger());
}

}  // namespace Assets::Scripts::Logging
