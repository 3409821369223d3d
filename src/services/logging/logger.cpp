/*
 * Routes structured events through spdlog, which supplies level filtering, fan-out to sinks and
 * locking, while the event itself travels in a thread-local pointer. LoggerConfiguration wraps
 * each configured sink in an EventSinkAdapter; Logger::Write sets the pointer and calls spdlog,
 * and each adapter that accepts the level passes the event to its sink. Log keeps the process-wide
 * logger behind a mutex, and ChainTraceBridge fetches it anew for each trace line.
 */
#include "services/logging/logger.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <stdexcept>

#include "services/logging/chain_trace_bridge.h"

namespace Engine::Logging {

namespace {

// Keeps the order of LogEventLevel, so spdlog's own level comparisons agree with the one in
// IsEnabled.
spdlog::level::level_enum ToSpdlog(LogEventLevel level) {
    switch (level) {
        case LogEventLevel::Verbose:
            return spdlog::level::trace;
        case LogEventLevel::Debug:
            return spdlog::level::debug;
        case LogEventLevel::Information:
            return spdlog::level::info;
        case LogEventLevel::Warning:
            return spdlog::level::warn;
        case LogEventLevel::Error:
            return spdlog::level::err;
        case LogEventLevel::Fatal:
            return spdlog::level::critical;
    }
    return spdlog::level::info;
}

LogEventLevel FromSpdlog(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
            return LogEventLevel::Verbose;
        case spdlog::level::debug:
            return LogEventLevel::Debug;
        case spdlog::level::info:
            return LogEventLevel::Information;
        case spdlog::level::warn:
            return LogEventLevel::Warning;
        case spdlog::level::err:
            return LogEventLevel::Error;
        default:
            return LogEventLevel::Fatal;
    }
}

// spdlog carries only a level and a text to its sinks. The structured event being written on
// this thread rides alongside: spdlog loggers built here are synchronous, so every sink runs
// inside the Write call that set it.
thread_local const LogEvent* t_currentEvent = nullptr;

// base_sink holds this adapter's mutex while sink_it_ runs. That serialises Emit calls, and it is
// why a sink must not write back to its own logger: the same thread would lock the mutex twice.
class EventSinkAdapter final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit EventSinkAdapter(std::shared_ptr<ILogEventSink> sink) : sink_(std::move(sink)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // A failing sink loses this event only; the writer and the other sinks carry on.
        try {
            // The spdlog payload is just the unfilled template; the event also has the properties
            // and failure text. It is passed by reference and belongs to the writer, so a sink
            // that keeps it must copy it.
            if (t_currentEvent) {
                sink_->Emit(*t_currentEvent);
                return;
            }
            // A message that entered through spdlog directly: its text is the whole message.
            LogEvent e = LogEvent::FromText(
                FromSpdlog(msg.level), std::string_view(msg.payload.data(), msg.payload.size()));
            e.timestamp = msg.time;
            sink_->Emit(e);
        } catch (...) {
        }
    }
    void flush_() override {}

private:
    std::shared_ptr<ILogEventSink> sink_;
};

std::mutex g_holderMutex;
// Built on first use, so code that logs during static initialisation already finds a logger.
// Callers must hold g_holderMutex, as the reference is to the shared pointer itself, which is
// never left null once SetLogger returns.
std::shared_ptr<Logger>& Holder() {
    static std::shared_ptr<Logger> current = Logger::Silent();
    return current;
}

}  // namespace

struct Logger::Impl {
    std::shared_ptr<spdlog::logger> logger;
};

// An empty function is refused here because calling it later would throw inside Emit, where the
// adapter swallows exceptions and each event would vanish unnoticed.
FunctionSink::FunctionSink(Function fn) : fn_(std::move(fn)) {
    if (!fn_) throw std::invalid_argument("FunctionSink needs a function");
}

void FunctionSink::Emit(const LogEvent& logEvent) {
    fn_(logEvent.level, logEvent.RenderMessage());
}

Logger::Logger(Key, LogEventLevel minimumLevel, std::unique_ptr<Impl> impl)
    : minimumLevel_(minimumLevel), impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Logger::~Logger() = default;

std::shared_ptr<Logger> Logger::Silent() {
    LoggerConfiguration config;
    return config.CreateLogger();
}

// Per-sink minimum levels are not consulted, so true does not promise that some sink takes the
// event.
bool Logger::IsEnabled(LogEventLevel level) const {
    return level >= minimumLevel_ && !impl_->logger->sinks().empty();
}

void Logger::Write(LogEventLevel level, std::string_view messageTemplate,
                   std::vector<LogProperty> properties, std::string_view exception) {
    // Checked before the event is built, which spares a disabled call the clock read and string
    // copies.
    if (!IsEnabled(level)) return;
    LogEvent e;
    e.timestamp = std::chrono::system_clock::now();
    e.level = level;
    e.messageTemplate = std::string(messageTemplate);
    e.properties = std::move(properties);
    e.exception = std::string(exception);
    Write(e);
}

void Logger::Write(const LogEvent& logEvent) {
    if (!IsEnabled(logEvent.level)) return;
    // If a sink handling event X writes Y to another logger, the pointer goes X, Y, X; without the
    // restore, the remaining sinks for X would miss it. The outermost call puts back null, so no
    // pointer to a finished event remains.
    const LogEvent* outer = t_currentEvent;  // a sink may itself write to a logger
    t_currentEvent = &logEvent;
    // The text is only what plain spdlog sinks would see; ours read the event itself.
    impl_->logger->log(ToSpdlog(logEvent.level), spdlog::string_view_t(logEvent.messageTemplate));
    t_currentEvent = outer;
}

void Logger::Flush() {
    impl_->logger->flush();
}

LoggerConfiguration& LoggerMinimumLevelConfiguration::Is(LogEventLevel level) {
    owner_.minimumLevel_ = level;
    return owner_;
}

LoggerConfiguration& LoggerSinkConfiguration::Sink(std::shared_ptr<ILogEventSink> sink,
                                                   LogEventLevel restrictedToMinimumLevel) {
    if (!sink) throw std::invalid_argument("LoggerSinkConfiguration::Sink: null sink");
    owner_.sinks_.push_back({std::move(sink), restrictedToMinimumLevel});
    return owner_;
}

LoggerConfiguration& LoggerSinkConfiguration::Function(FunctionSink::Function fn,
                                                       LogEventLevel restrictedToMinimumLevel) {
    return Sink(std::make_shared<FunctionSink>(std::move(fn)), restrictedToMinimumLevel);
}

// The parts receive *this before minimumLevel_ and sinks_ are constructed, so their constructors
// may only store the reference.
LoggerConfiguration::LoggerConfiguration() : MinimumLevel(*this), WriteTo(*this) {}

std::shared_ptr<Logger> LoggerConfiguration::CreateLogger() const {
    std::vector<spdlog::sink_ptr> sinks;
    for (const SinkEntry& s : sinks_) {
        auto adapter = std::make_shared<EventSinkAdapter>(s.sink);
        // Both limits apply: with the logger at Information and this sink at Error, a Warning
        // passes the logger but skips the sink.
        adapter->set_level(ToSpdlog(s.minimumLevel));
        sinks.push_back(std::move(adapter));
    }
    auto impl = std::make_unique<Logger::Impl>();
    // Not registered in spdlog's global registry: loggers here are owned by their holders.
    impl->logger = std::make_shared<spdlog::logger>("keepvale", sinks.begin(), sinks.end());
    // spdlog loggers start at info; without this, Debug and Verbose events would pass IsEnabled
    // and then be dropped.
    impl->logger->set_level(ToSpdlog(minimumLevel_));
    impl->logger->flush_on(spdlog::level::trace);
    // Errors inside spdlog itself are dropped rather than printed or thrown.
    impl->logger->set_error_handler([](const std::string&) {});
    return std::make_shared<Logger>(Logger::Key{}, minimumLevel_, std::move(impl));
}

// Returns a shared pointer copied under the lock, so the logger stays alive for the caller even if
// another thread replaces it.
std::shared_ptr<Logger> Log::GetLogger() {
    std::lock_guard lock(g_holderMutex);
    return Holder();
}

void Log::SetLogger(std::shared_ptr<Logger> logger) {
    // Declared outside the locked block so that a last reference dies after unlocking; a sink
    // destructor that calls Log would otherwise lock g_holderMutex again.
    std::shared_ptr<Logger> previous;
    {
        std::lock_guard lock(g_holderMutex);
        previous = std::move(Holder());
        Holder() = logger ? std::move(logger) : Logger::Silent();
    }
    // `previous` is released outside the lock; it is not flushed.
}

void Log::Reset() {
    SetLogger(nullptr);
}

void Log::CloseAndFlush() {
    GetLogger()->Flush();
    Reset();
}

void Log::Write(LogEventLevel level, std::string_view messageTemplate,
                std::vector<LogProperty> properties, std::string_view exception) {
    GetLogger()->Write(level, messageTemplate, std::move(properties), exception);
}

void ChainTraceBridge::Trace(LogEventLevel level, std::string_view message,
                             std::string_view exception) const {
    // One local pointer makes the check and the write use the same logger.
    const std::shared_ptr<Logger> logger = Log::GetLogger();
    if (!logger->IsEnabled(level)) return;
    logger->Write(LogEvent::FromText(level, message, exception));
}

ChainTraceBridge::TraceFunction ChainTraceBridge::AsFunction() {
    // Captures nothing and looks up the logger per call, so the callback may be handed out before
    // SetLogger and follows later replacements.
    return [](LogEventLevel level, std::string_view message) {
        ChainTraceBridge{}.Trace(level, message);
    };
}

}  // namespace Engine::Logging
