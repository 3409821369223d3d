#include "game/logging/chain_trace.h"

#include "services/logging/chain_trace_bridge.h"

namespace Assets::Scripts::Logging {

namespace {
Engine::Logging::LogEventLevel ToLogLevel(Services::Chain::TraceLevel level) {
    using In = Services::Chain::TraceLevel;
    using Out = Engine::Logging::LogEventLevel;
    switch (level) {
        case In::Verbose:
            return Out::Verbose;
        case In::Debug:
            return Out::Debug;
        case In::Information:
            return Out::Information;
        case In::Warning:
            return Out::Warning;
        case In::Error:
            return Out::Error;
        case In::Fatal:
            return Out::Fatal;
    }
    return Out::Information;
}
}  // namespace

void FeedTraceToLogger(Services::Chain::RpcClient& client) {
    client.SetTraceSink([&client](const Services::Chain::TraceEvent& event) {
        if (!client.IsConnected()) return;
        Engine::Logging::ChainTraceBridge{}.Trace(ToLogLevel(event.level), event.message);
    });
}

}  // namespace Assets::Scripts::Logging
