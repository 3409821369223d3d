// HTTP client on libcurl's multi interface, driven from the main thread.
//
// Send() starts a transfer and returns its operation at once; Poll(), called once per frame,
// moves every transfer on without waiting and completes the finished ones. Completions are
// therefore seen on the main thread only, and no thread of ours is involved. An operation is
// cheap to query (IsDone() reads one field), which is what a routine awaiting it does each
// frame. HttpClient and its operations are main-thread objects: not thread-safe. Debug builds
// assert that the client is used only on the thread that made it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/http/http_request.h"

namespace Http {

enum class ResultKind {
    InProgress,           // not finished yet
    Success,              // an HTTP answer with a status below 300 arrived in full
    ConnectionError,      // no usable HTTP exchange: refused, TLS failure, stall, answer
                          // over the size limit, cancelled, client destroyed, invalid request
    ProtocolError,        // the server answered with an HTTP error status (>= 400) or a
                          // redirect (3xx; redirects are never followed)
    DataProcessingError,  // a success-status answer arrived but could not be turned into
                          // text: not valid UTF-8, or an undecodable content encoding.
                          // Text() still holds the bytes as received.
};

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
[[nodiscard]] std::string_view ResultKindName(ResultKind kind);

struct ClientOptions {
    // Largest answer (status line, headers and body together) that is accepted; a larger
    // one ends the transfer as a ConnectionError.
    std::size_t maxResponseBytes = 1024 * 1024;
    // A transfer that moves no byte, in either direction, for this long ends as a
    // ConnectionError. Checked about once a second while idle, so a stall ends within
    // stallTimeout plus about a second. Zero disables the limit.
    std::chrono::milliseconds stallTimeout{30000};
    // Limit for connecting, TLS handshake included.
    std::chrono::milliseconds connectTimeout{30000};
    // Deadline of the whole transfer, connecting included; zero means none. The stall limit
    // alone does not bound a call: a server that trickles a byte now and then restarts it
    // each time. Every answer the game waits for is a small JSON text, so a minute is ample
    // for a slow network and still short enough that a screen waiting on it comes back.
    std::chrono::milliseconds totalTimeout{60000};
    // PEM file of trusted CA certificates; empty uses the system's trust store. Peer and
    // host name verification are always on.
    std::string caBundlePath;
};

namespace detail {
class ClientCore;
struct Outcome;
}  // namespace detail

// A request in flight or finished. Dropping the last reference to an unfinished operation
// cancels its transfer (the request is released; nothing more happens).
class HttpOperation {
public:
    HttpOperation(std::weak_ptr<detail::ClientCore> core, std::uint64_t id,
                  std::shared_ptr<detail::Outcome> outcome);
    ~HttpOperation();
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    // True once the result is final (never InProgress again).
    [[nodiscard]] bool IsDone() const;
    [[nodiscard]] ResultKind Result() const;
    // Description of a failed request; empty on Success.
    [[nodiscard]] const std::string& Error() const;
    // HTTP status of the answer, 0 when none arrived.
    [[nodiscard]] long ResponseCode() const;
    // The answer body as received (also for error statuses); empty while in progress.
    [[nodiscard]] const std::string& Text() const;
    // Answer headers in arrival order, of the final answer only.
    [[nodiscard]] const std::vector<Header>& ResponseHeaders() const;
    // First answer header of that name (case-insensitive).
    [[nodiscard]] std::optional<std::string> ResponseHeader(std::string_view name) const;

    // Ends an unfinished transfer as a ConnectionError ("request cancelled"); no-op when done.
    void Cancel();

    // An operation that is already finished with the given outcome, bound to no client; for
    // tests of code that judges completions. `kind` must not be InProgress.
    [[nodiscard]] static std::shared_ptr<HttpOperation> MakeFinished(ResultKind kind, long code,
                                                                     std::string text,
                                                                     std::string error = {});

private:
    std::weak_ptr<detail::ClientCore> core_;
    std::uint64_t id_;
    std::shared_ptr<detail::Outcome> outcome_;
};

class HttpClient {
public:
    explicit HttpClient(ClientOptions options = {});
    // Ends every unfinished transfer as a ConnectionError ("client shut down").
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request and returns at once. A request that cannot be started (bad URL,
    // header with a line break) gives an operation that is already done with a
    // ConnectionError. Nothing is transferred until Poll().
    [[nodiscard]] std::shared_ptr<HttpOperation> Send(const HttpRequest& request);

    // Call once per frame on the main thread. Never waits: moves transfers on as far as the
    // sockets allow and completes the finished ones.
    void Poll();

    // Transfers still running.
    [[nodiscard]] std::size_t InFlight() const;

    [[nodiscard]] const ClientOptions& Options() const;

private:
    std::shared_ptr<detail::ClientCore> core_;
};

}  // namespace Http
