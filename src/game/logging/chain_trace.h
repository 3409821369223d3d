// Routes a chain RPC client's trace events into the process-wide structured logger, from the
// moment the client is connected: events written while it is not connected are dropped.
// The events then reach whatever logger is current when each is written (LogManager's
// console logger once one has been created).
#pragma once

#include "services/chain/rpc_client.h"

namespace Assets::Scripts::Logging {

// Replaces the client's trace sink. The sink holds no reference to anything but the
// client's connected flag, read through `client`, which must outlive the sink (the client
// owns it).
void FeedTraceToLogger(Services::Chain::RpcClient& client);

}  // namespace Assets::Scripts::Logging
