// JSON-RPC client of a Substrate node over WebSocket (ws, or wss with TLS certificate and
// host-name checks unless bypassed). Never blocks the caller: connection and IO run on an
// internal IO thread, started by the first Connect(); outcomes are queued and handed to the
// caller by Poll(), which the main thread calls once per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/chain/uri.h"

namespace Services::Chain {

// The signed-extension charge a transaction pays; only the tip is kept.
struct ChargeTransactionPayment {
    std::uint64_t tip = 0;
    // The default charge: tip 0.
    static ChargeTransactionPayment Default() { return {}; }
};

// Levels of the client's trace events, lowest first (the structured logger's levels).
enum class TraceLevel { Verbose, Debug, Information, Warning, Error, Fatal };

struct TraceEvent {
    TraceLevel level;
    std::string message;
};
// Receives trace events; called from Poll(), on the polling thread.
using TraceSink = std::function<void(const TraceEvent&)>;

struct RpcEvent {
    enum class Kind {
        Connected,      // the WebSocket handshake finished
        ConnectFailed,  // resolve, TCP, TLS or WebSocket handshake failed; `error` says why
        Disconnected,   // an open connection ended (Close(), peer close or read error)
        Reply,          // the answer to Request(id): `result` on success, else `error`
    };
    Kind kind = Kind::Reply;
    std::uint64_t id = 0;   // Reply only
    bool ok = false;        // Reply: true when the node answered with "result"
    nlohmann::json result;  // Reply with ok: the "result" member
    std::string error;      // failure text (the node's error object as JSON text for a Reply)
};

struct RpcClientOptions {
    // Extra trusted certificate(s) in PEM, added to the system's trust store (a private
    // node or a test server). Ignored when the certificate check is bypassed.
    std::string extraTrustedPem;
    // Seconds allowed for resolve + TCP + TLS + WebSocket handshakes.
    int handshakeTimeoutSeconds = 15;
};

class RpcClient {
public:
    // Makes an unconnected client; starts no thread and opens nothing.
    // bypassCertificateValidation: for wss, accept any peer certificate (unsafe; off by default).
    RpcClient(Uri uri, ChargeTransactionPayment defaultCharge, bool bypassCertificateValidation,
              RpcClientOptions options = {});
    // Stops the IO thread; an open connection is dropped. Never throws.
    ~RpcClient();
    RpcClient(const RpcClient&) = delete;
    RpcClient& operator=(const RpcClient&) = delete;

    const Uri& GetUri() const;
    const ChargeTransactionPayment& GetDefaultCharge() const;
    bool BypassesCertificateValidation() const;

    // Sets where trace events go (none: they are dropped). The game routes them into its
    // structured logger once connected.
    void SetTraceSink(TraceSink sink);

    // Starts connecting in the background; a no-op while connecting or connected.
    // The outcome arrives as a Connected or ConnectFailed event.
    void Connect();
    // True from the Connected event until the connection ends. Safe from any thread.
    [[nodiscard]] bool IsConnected() const;
    // Queues a JSON-RPC 2.0 request and returns its id. Its Reply event arrives later; a
    // request made while not connected, or lost with the connection, gets a Reply with
    // ok == false.
    [[nodiscard]] std::uint64_t Request(const std::string& method,
                                        nlohmann::json params = nlohmann::json::array());
    // Closes the connection in the background (Disconnected follows); a no-op when closed.
    void Close();

    // Hands over every event that arrived since the last call, in order, and passes the
    // queued trace events to the sink. Call from the main thread, e.g. once per frame.
    [[nodiscard]] std::vector<RpcEvent> Poll();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Services::Chain
