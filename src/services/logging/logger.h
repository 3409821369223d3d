// The structured logger: a logger with a minimum level and sinks, its configuration (in the
// style "configure, then create"), and the process-wide logger that library code writes to.
// Built on spdlog's logger and sink types; spdlog stays out of this header.
//
//   LoggerConfiguration config;
//   config.MinimumLevel.Warning();
//   config.WriteTo.Sink(std::make_shared<MySink>());      // or WriteTo.Function(...)
//   Log::SetLogger(config.CreateLogger());
//   Log::GetLogger()->Warning("Lost {Peer}", {{"Peer", url}});
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/logging/log_event.h"

namespace Engine::Logging {

// Receives every event that passes the logger's and the sink's minimum level. Emit may be
// called from any thread that writes to the logger, one call at a time per sink. A sink must
// not write to the logger that feeds it. An exception thrown by Emit loses that event only.
class ILogEventSink {
public:
    virtual ~ILogEventSink() = default;
    virtual void Emit(const LogEvent& logEvent) = 0;
};

// A sink that hands each event's level and rendered message to a function.
class FunctionSink final : public ILogEventSink {
public:
    using Function = std::function<void(LogEventLevel level, const std::string& renderedMessage)>;
    explicit FunctionSink(Function fn);
    void Emit(const LogEvent& logEvent) override;

private:
    Function fn_;
};

class LoggerConfiguration;

class Logger {
    struct Impl;
    struct Key {
        explicit Key() = default;
    };

public:
    // Made by LoggerConfiguration::CreateLogger (the key keeps the constructor private).
    Logger(Key, LogEventLevel minimumLevel, std::unique_ptr<Impl> impl);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // A logger with no sinks; it writes nowhere.
    static std::shared_ptr<Logger> Silent();

    LogEventLevel MinimumLevel() const { return minimumLevel_; }
    bool IsEnabled(LogEventLevel level) const;

    // Writes an event when `level` reaches the minimum level. Failures inside a sink are
    // caught and never reach the caller.
    void Write(LogEventLevel level, std::string_view messageTemplate,
               std::vector<LogProperty> properties = {}, std::string_view exception = {});
    // Writes a prepared event (its level decides, as Write).
    void Write(const LogEvent& logEvent);

    void Verbose(std::string_view t, std::vector<LogProperty> p = {}) {
        Write(LogEventLevel::Verbose, t, std::move(p));
    }
    void Debug(std::string_view t, std::vector<LogProperty> p = {}) {
        Write(LogEventLevel::Debug, t, std::move(p));
    }
    void Information(std::string_view t, std::vector<LogProperty> p = {}) {
        Write(LogEventLevel::Information, t, std::move(p));
    }
    void Warning(std::string_view t, std::vector<LogProperty> p = {}) {
        Write(LogEventLevel::Warning, t, std::move(p));
    }
    void Error(std::string_view t, std::vector<LogProperty> p = {},
               std::string_view exception = {}) {
        Write(LogEventLevel::Error, t, std::move(p), exception);
    }
    void Fatal(std::string_view t, std::vector<LogProperty> p = {},
               std::string_view exception = {}) {
        Write(LogEventLevel::Fatal, t, std::move(p), exception);
    }

    void Flush();

private:
    friend class LoggerConfiguration;

    LogEventLevel minimumLevel_;
    std::unique_ptr<Impl> impl_;
};

// The minimum-level part of a configuration: config.MinimumLevel.Warning().
class LoggerMinimumLevelConfiguration {
public:
    explicit LoggerMinimumLevelConfiguration(LoggerConfiguration& owner) : owner_(owner) {}
    LoggerConfiguration& Is(LogEventLevel level);
    LoggerConfiguration& Verbose() { return Is(LogEventLevel::Verbose); }
    LoggerConfiguration& Debug() { return Is(LogEventLevel::Debug); }
    LoggerConfiguration& Information() { return Is(LogEventLevel::Information); }
    LoggerConfiguration& Warning() { return Is(LogEventLevel::Warning); }
    LoggerConfiguration& Error() { return Is(LogEventLevel::Error); }
    LoggerConfiguration& Fatal() { return Is(LogEventLevel::Fatal); }

private:
    LoggerConfiguration& owner_;
};

// The sink list of a configuration: config.WriteTo.Sink(...). Extension-style helpers take a
// LoggerSinkConfiguration& and return the LoggerConfiguration& of Sink() for chaining.
class LoggerSinkConfiguration {
public:
    explicit LoggerSinkConfiguration(LoggerConfiguration& owner) : owner_(owner) {}
    // Adds `sink`, which only receives events at or above `restrictedToMinimumLevel`.
    // Throws std::invalid_argument for a null sink.
    LoggerConfiguration& Sink(std::shared_ptr<ILogEventSink> sink,
                              LogEventLevel restrictedToMinimumLevel = LogEventLevel::Verbose);
    LoggerConfiguration& Function(FunctionSink::Function fn,
                                  LogEventLevel restrictedToMinimumLevel = LogEventLevel::Verbose);

private:
    LoggerConfiguration& owner_;
};

// Collects a minimum level (Information unless set) and sinks, then creates a logger. Stays
// where it is made (its parts refer back to it): not copyable or movable.
class LoggerConfiguration {
public:
    LoggerConfiguration();
    LoggerConfiguration(const LoggerConfiguration&) = delete;
    LoggerConfiguration& operator=(const LoggerConfiguration&) = delete;

    LoggerMinimumLevelConfiguration MinimumLevel;
    LoggerSinkConfiguration WriteTo;

    // A new logger with the current level and sinks; the configuration may be used again.
    std::shared_ptr<Logger> CreateLogger() const;

private:
    friend class LoggerMinimumLevelConfiguration;
    friend class LoggerSinkConfiguration;
    struct SinkEntry {
        std::shared_ptr<ILogEventSink> sink;
        LogEventLevel minimumLevel;
    };
    LogEventLevel minimumLevel_ = LogEventLevel::Information;
    std::vector<SinkEntry> sinks_;
};

// The process-wide logger. Until SetLogger is called it is a silent logger. Thread-safe;
// each write uses the logger current at that moment.
class Log {
public:
    static std::shared_ptr<Logger> GetLogger();
    // Replaces the process-wide logger (nullptr: back to silent). The previous logger is
    // neither flushed nor closed; it lives on while someone still holds it.
    static void SetLogger(std::shared_ptr<Logger> logger);
    // Back to the silent logger (tests call this between cases).
    static void Reset();
    // Flushes the current logger, then resets.
    static void CloseAndFlush();

    static void Write(LogEventLevel level, std::string_view messageTemplate,
                      std::vector<LogProperty> properties = {}, std::string_view exception = {});
};

}  // namespace Engine::Logging
