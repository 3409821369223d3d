// Routes a chain RPC client's trace events into the process-wide structured logger, from the
// moment the client is first connected on: events before that are dropped.
// The events then reach whatever logger is current when each is written (LogManager's
// console logger once one has been created).
#pragma once

#include "services/chain/rpc_client.h"

namespace Assets::Scripts::Logging {

// Replaces the client's trace sink. The sink reads the client's connected flag through
// `client`, which owns the sink and so outlives it. Trace events are handed over in the
// client's Poll().
void FeedTraceToLogger(Services::Chain::RpcClient& client);

}  // namespace Assets::Scripts::Logging
