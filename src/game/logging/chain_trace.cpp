#include "game/logging/chain_trace.h"

#include <memory>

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
    // Set once the client is first seen connected; events from then on are written, also
    // those that report the connection's end.
    auto connectedOnce = std::make_shared<bool>(false);
    client.SetTraceSink([&client, connectedOnce](const Services::Chain::TraceEvent& event) {
        if (!*connectedOnce && client.IsConnected()) *connectedOnce = true;
        if (!*connectedOnce) return;
        Engine::Logging::ChainTraceBridge{}.Trace(ToLogLevel(event.level), event.message);
    });
}

}  // namespace Assets::Scripts::Logging
