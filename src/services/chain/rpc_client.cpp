/*
 * Runs a JSON-RPC client over WebSocket, plain or TLS, on one IO thread and hands the results to a
 * caller that polls. Public calls are posted to that thread, where a Session goes from name lookup
 * through TCP, optional TLS and the WebSocket handshake to an open state, then matches replies to
 * requests by id. Outcomes return as events in a mutex-guarded Mailbox, which Poll() empties.
 * Connect() has to come first, since it creates the IO context and its thread.
 */
#include "services/chain/rpc_client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace Services::Chain {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Bounds the trace lines held between two polls: with 1024 waiting, the next one pushes out the
// oldest. Events have no such bound, since dropping one would lose the answer to a request.
constexpr std::size_t kMaxQueuedTraces = 1024;
constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
// Deepest nesting of arrays and objects kept from a node's message. Answers of a node stay a
// few levels deep; copying or printing a value recurses once per level, so a deeper one is
// cut off while it is read and its request fails.
constexpr int kMaxMessageDepth = 64;

// State shared by the IO thread (producer) and the polling thread (consumer).
struct Mailbox {
    std::mutex mutex;
    std::vector<RpcEvent> events;
    std::deque<TraceEvent> traces;
    std::atomic<bool> connected{false};

    void Push(RpcEvent e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    void Trace(TraceLevel level, std::string message) {
        std::lock_guard lock(mutex);
        if (traces.size() >= kMaxQueuedTraces) traces.pop_front();
        traces.push_back({level, std::move(message)});
    }
};

// The node's address as trace lines show it: without the query, which for hosted nodes
// often carries an access key.
std::string ForTrace(const Uri& uri) {
    std::string text = uri.ToString();
    if (const auto query = text.find('?'); query != std::string::npos) text.resize(query);
    return text;
}

RpcEvent MakeEvent(RpcEvent::Kind kind) {
    RpcEvent e;
    e.kind = kind;
    return e;
}

RpcEvent FailedReply(std::uint64_t id, std::string error) {
    RpcEvent e = MakeEvent(RpcEvent::Kind::Reply);
    e.id = id;
    e.error = std::move(error);
    return e;
}

// Everything below runs on the IO thread only.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void Start() = 0;
    virtual void Send(std::uint64_t id, std::string text) = 0;
    virtual void Close() = 0;
    virtual bool Finished() const = 0;
};

// One connection attempt and its life, for either stream type. A finished session is not reopened,
// so a reconnect needs a new one. Handlers hold a shared_ptr to the session, which keeps it alive
// while operations are pending; it must therefore be owned by a shared_ptr before Start().
template <class WsStream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<WsStream>> {
public:
    template <class... StreamArgs>
    Session(asio::io_context& ioc, Uri uri, std::shared_ptr<Mailbox> mailbox, int timeoutSeconds,
            bool verifyPeer, StreamArgs&&... args)
        : verifyPeer_(verifyPeer),
          resolver_(ioc),
          ws_(std::forward<StreamArgs>(args)...),
          uri_(std::move(uri)),
          mailbox_(std::move(mailbox)),
          timeout_(timeoutSeconds) {}

    void Start() override {
        mailbox_->Trace(TraceLevel::Information, "Connecting to " + ForTrace(uri_));
        resolver_.async_resolve(uri_.host, std::to_string(uri_.port),
                                [self = this->shared_from_this()](
                                    beast::error_code ec, tcp::resolver::results_type results) {
                                    self->OnResolve(ec, std::move(results));
                                });
    }

    // A request is refused, not queued, unless the session is open, so callers should wait for the
    // Connected event. The id is recorded before the write starts, so that its reply can be
    // matched. Text waits in outbox_ while a write is running, because the stream allows one
    // async_write at a time.
    void Send(std::uint64_t id, std::string text) override {
        if (state_ != State::Open) {
            mailbox_->Push(FailedReply(id, "not connected"));
            return;
        }
        pending_.insert(id);
        outbox_.push_back(std::move(text));
        if (!writing_) WriteNext();
    }

    // An open session goes through the close handshake and then reports Disconnected; one still
    // connecting is cut off and reports ConnectFailed. Once closing or done, a further call does
    // nothing.
    void Close() override {
        if (state_ == State::Open) {
            state_ = State::Closing;
            ws_.async_close(websocket::close_code::normal,
                            [self = this->shared_from_this()](beast::error_code ec) {
                                self->Ended(ec ? "close: " + ec.message() : std::string());
                            });
        } else if (state_ == State::Connecting) {
            Fail("connection cancelled");
        }
    }

    bool Finished() const override { return state_ == State::Done; }

private:
    enum class State { Connecting, Open, Closing, Done };

    static constexpr bool kSecure = !std::is_same_v<WsStream, websocket::stream<beast::tcp_stream>>;

    void OnResolve(beast::error_code ec, tcp::resolver::results_type results) {
        // Close() may have ended the attempt while this handler was waiting, and going on would
        // reuse a closed socket. The later connecting steps repeat the check for the same reason.
        if (state_ != State::Connecting) return;
        if (ec) return Fail("resolve: " + ec.message());
        // One deadline, started after name lookup, covers both the TCP connect and the TLS
        // handshake. The WebSocket handshake then gets a fresh limit of the same length, so with
        // 15 seconds the steps after the lookup may take up to 30.
        beast::get_lowest_layer(ws_).expires_after(timeout_);
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = this->shared_from_this()](
                         beast::error_code ec2, const tcp::endpoint&) { self->OnTcpConnect(ec2); });
    }

    void OnTcpConnect(beast::error_code ec) {
        if (state_ != State::Connecting) return;
        if (ec) return Fail("connect: " + ec.message());
        if constexpr (kSecure) {
            SSL* ssl = ws_.next_layer().native_handle();
            beast::error_code notAnAddress;
            (void)asio::ip::make_address(uri_.host, notAnAddress);
            const bool isName = static_cast<bool>(notAnAddress);
            // Server name indication only for names, never for address literals.
            if (isName && !SSL_set_tlsext_host_name(ssl, uri_.host.c_str()))
                return Fail("tls: cannot set server name");
            if (verifyPeer_) {
                // The certificate must name the host: DNS name, or IP address for a literal.
                X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
                X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                // Checking the chain alone would accept a valid certificate issued for another
                // host. The length 0 makes OpenSSL measure the name itself.
                const int set = isName ? X509_VERIFY_PARAM_set1_host(param, uri_.host.c_str(), 0)
                                       : X509_VERIFY_PARAM_set1_ip_asc(param, uri_.host.c_str());
                if (set != 1) return Fail("tls: cannot set the expected host name");
            }
            ws_.next_layer().async_handshake(
                asio::ssl::stream_base::client,
                [self = this->shared_from_this()](beast::error_code ec2) {
                    if (self->state_ != State::Connecting) return;
                    if (ec2) return self->Fail("tls handshake: " + ec2.message());
                    self->WsHandshake();
                });
        } else {
            WsHandshake();
        }
    }

    void WsHandshake() {
        // The WebSocket stream has its own timers, and Beast wants the TCP stream's switched off
        // before they are used. Left running, the connect deadline could cut an open connection.
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout opt =
            websocket::stream_base::timeout::suggested(beast::role_type::client);
        opt.handshake_timeout = timeout_;
        ws_.set_option(opt);
        ws_.read_message_max(kMaxMessageBytes);
        // A colon marks an IPv6 literal, which needs brackets in the Host header to separate its
        // colons from the one before the port.
        const bool v6 = uri_.host.find(':') != std::string::npos;
        const std::string hostHeader =
            (v6 ? "[" + uri_.host + "]" : uri_.host) + ":" + std::to_string(uri_.port);
        ws_.async_handshake(
            hostHeader, uri_.target,
            [self = this->shared_from_this()](beast::error_code ec) { self->OnWsHandshake(ec); });
    }

    void OnWsHandshake(beast::error_code ec) {
        if (state_ != State::Connecting) return;
        if (ec) return Fail("websocket handshake: " + ec.message());
        state_ = State::Open;
        mailbox_->connected = true;
        mailbox_->Trace(TraceLevel::Information, "Connected to " + ForTrace(uri_));
        mailbox_->Push(MakeEvent(RpcEvent::Kind::Connected));
        ReadNext();
    }

    void ReadNext() {
        ws_.async_read(buffer_, [self = this->shared_from_this()](
                                    beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            // While closing, a read error is expected and the async_close handler reports the end;
            // calling Ended() here would turn a requested close into a read failure.
            if (state_ == State::Open) Ended("read: " + ec.message());
            return;
        }
        const std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        HandleMessage(text);
        // Reading goes on while closing, so replies that arrive before the peer's close frame
        // still reach their requests. Without starting the next read, no further message or ping
        // would be handled.
        if (state_ == State::Open || state_ == State::Closing) ReadNext();
    }

    void HandleMessage(const std::string& text) {
        bool tooDeep = false;
        const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                           nlohmann::json&) {
            using Event = nlohmann::json::parse_event_t;
            // Depth is 0 at the outermost value, so a start at depth 63 is the 64th level and is
            // kept, while one at depth 64 is dropped. Dropping the value instead of aborting the
            // parse keeps the top-level "id" readable, so the matching request can be failed.
            if ((event == Event::object_start || event == Event::array_start) &&
                depth >= kMaxMessageDepth) {
                tooDeep = true;
                return false;
            }
            return true;
        };
        nlohmann::json msg = nlohmann::json::parse(text, limitDepth, false);
        if (msg.is_discarded() || !msg.is_object()) {
            mailbox_->Trace(TraceLevel::Warning, "Ignoring a message that is not a JSON object");
            return;
        }
        const auto id = msg.find("id");
        // Ids sent by this client are unsigned, so a message whose id is missing, negative or not
        // an integer answers no request and is only traced.
        if (id == msg.end() || !id->is_number_unsigned()) {
            mailbox_->Trace(TraceLevel::Debug, "Notification received");
            return;
        }
        const std::uint64_t value = id->get<std::uint64_t>();
        // Erasing here settles an id once: a second reply with the same id finds nothing and is
        // ignored, and Ended() does not fail the request again.
        if (pending_.erase(value) == 0) {
            mailbox_->Trace(TraceLevel::Warning, "Reply with unknown id " + std::to_string(value));
            return;
        }
        RpcEvent e = MakeEvent(RpcEvent::Kind::Reply);
        e.id = value;
        // Tested before "result", which may be present with its deep part cut out and would
        // otherwise pass as complete. After that the member's presence decides, so a null result
        // counts as success.
        if (tooDeep) {
            e.error = "reply nested deeper than " + std::to_string(kMaxMessageDepth) + " levels";
        } else if (const auto result = msg.find("result"); result != msg.end()) {
            e.ok = true;
            e.result = *result;
        } else if (const auto error = msg.find("error"); error != msg.end()) {
            e.error = error->dump();
        } else {
            e.error = "reply holds neither result nor error";
        }
        mailbox_->Push(std::move(e));
    }

    void WriteNext() {
        writing_ = true;
        ws_.text(true);
        // The buffer refers to the front string without copying it, so the string must stay until
        // OnWrite() pops it. Adding to the back of a deque keeps references to its elements valid,
        // so Send() can queue more meanwhile.
        ws_.async_write(asio::buffer(outbox_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->OnWrite(ec);
                        });
    }

    void OnWrite(beast::error_code ec) {
        writing_ = false;
        outbox_.pop_front();
        if (ec) {
            if (state_ == State::Open) Ended("write: " + ec.message());
            return;
        }
        // Once closing has begun, the rest of the outbox is not sent; those ids are still pending
        // and fail in Ended().
        if (!outbox_.empty() && state_ == State::Open) WriteNext();
    }

    // Ends an attempt that never opened. No id can be pending, because Send() records them only
    // when open. Closing the socket and cancelling the lookup makes outstanding handlers complete,
    // and they return on seeing Done.
    void Fail(const std::string& why) {
        if (state_ == State::Done) return;
        state_ = State::Done;
        mailbox_->connected = false;
        mailbox_->Trace(TraceLevel::Error, "Connection to " + ForTrace(uri_) + " failed: " + why);
        RpcEvent e = MakeEvent(RpcEvent::Kind::ConnectFailed);
        e.error = why;
        mailbox_->Push(std::move(e));
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        resolver_.cancel();
    }

    // Ends a session that was open, whichever of read, write or close reports first; the Done
    // check swallows the others. Failed replies are queued before Disconnected, so the caller sees
    // every request settled by then. With ids 4 and 7 pending, the events are Reply 4, Reply 7,
    // Disconnected.
    void Ended(const std::string& why) {
        if (state_ == State::Done) return;
        state_ = State::Done;
        mailbox_->connected = false;
        for (std::uint64_t id : pending_) mailbox_->Push(FailedReply(id, "connection closed"));
        pending_.clear();
        mailbox_->Trace(why.empty() ? TraceLevel::Information : TraceLevel::Warning,
                        "Disconnected from " + ForTrace(uri_) + (why.empty() ? "" : ": " + why));
        RpcEvent e = MakeEvent(RpcEvent::Kind::Disconnected);
        e.error = why;
        mailbox_->Push(std::move(e));
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

    bool verifyPeer_;
    tcp::resolver resolver_;
    WsStream ws_;
    Uri uri_;
    std::shared_ptr<Mailbox> mailbox_;
    std::chrono::seconds timeout_;
    State state_ = State::Connecting;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool writing_ = false;
    std::set<std::uint64_t> pending_;
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using SecureWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

struct RpcClient::Impl {
    Uri uri;
    ChargeTransactionPayment charge;
    bool bypass;
    RpcClientOptions options;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    // Atomic, so concurrent increments give distinct ids. The count runs on across reconnects, so
    // a new session does not reuse an id from an earlier one.
    std::atomic<std::uint64_t> nextId{1};

    std::mutex sinkMutex;
    TraceSink sink;

    // IO side, made by the first Connect().
    std::unique_ptr<asio::io_context> ioc;
    // Keeps run() from returning while nothing is pending, as between two sessions.
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::unique_ptr<asio::ssl::context> tls;
    std::shared_ptr<SessionBase> session;  // touched on the IO thread only
    std::thread thread;

    void EnsureThread() {
        if (ioc) return;
        ioc = std::make_unique<asio::io_context>(1);
        work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
            ioc->get_executor());
        thread = std::thread([this] {
            // An exception from a handler leaves run(); calling it again carries on with the
            // remaining handlers, so one failure does not end the thread. A normal return means
            // the context was stopped or has no work left.
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (const std::exception& e) {
                    mailbox->Trace(TraceLevel::Error, std::string("IO thread error: ") + e.what());
                }
            }
        });
    }

    bool PrepareTls(std::string& error) {
        // Built once and shared by later sessions. The member is set only after the whole set-up
        // succeeded, so a failed try leaves it empty and the next Connect() starts over.
        if (tls) return true;
        try {
            auto ctx = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client);
            SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
            if (bypass) {
                ctx->set_verify_mode(asio::ssl::verify_none);
            } else {
                ctx->set_default_verify_paths();
                if (!options.extraTrustedPem.empty()) {
                    ctx->add_certificate_authority(asio::buffer(options.extraTrustedPem));
                }
                ctx->set_verify_mode(asio::ssl::verify_peer);
            }
            tls = std::move(ctx);
            return true;
        } catch (const std::exception& e) {
            error = std::string("tls set-up: ") + e.what();
            return false;
        }
    }

    void StartSession() {
        // A session that is connecting, open or still closing makes this a no-op; a finished one
        // is replaced.
        if (session && !session->Finished()) return;
        const int timeout =
            options.handshakeTimeoutSeconds > 0 ? options.handshakeTimeoutSeconds : 15;
        if (uri.IsSecure()) {
            std::string error;
            if (!PrepareTls(error)) {
                mailbox->Trace(TraceLevel::Error,
                               "Connection to " + ForTrace(uri) + " failed: " + error);
                RpcEvent e = MakeEvent(RpcEvent::Kind::ConnectFailed);
                e.error = error;
                mailbox->Push(std::move(e));
                return;
            }
            session = std::make_shared<Session<SecureWs>>(*ioc, uri, mailbox, timeout, !bypass,
                                                          *ioc, *tls);
        } else {
            session = std::make_shared<Session<PlainWs>>(*ioc, uri, mailbox, timeout, false, *ioc);
        }
        session->Start();
    }
};

RpcClient::RpcClient(Uri uri, ChargeTransactionPayment defaultCharge,
                     bool bypassCertificateValidation, RpcClientOptions options)
    : impl_(std::make_unique<Impl>()) {
    // These values are set before the IO thread exists and not changed afterwards, so both threads
    // read them without a lock.
    impl_->uri = std::move(uri);
    impl_->charge = defaultCharge;
    impl_->bypass = bypassCertificateValidation;
    impl_->options = std::move(options);
}

RpcClient::~RpcClient() {
    if (!impl_->ioc) return;
    // Stopping the context makes run() return, and after the join no handler can touch Impl.
    // Handlers still queued are destroyed without running, so the raw Impl pointers captured by
    // the posted calls are not used after this.
    impl_->work.reset();
    impl_->ioc->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    // Pending handlers (and the sessions they keep alive) go with the IO context, before the
    // TLS context they refer to.
    impl_->session.reset();
    impl_->ioc.reset();
    impl_->tls.reset();
    impl_->mailbox->connected = false;
}

const Uri& RpcClient::GetUri() const {
    return impl_->uri;
}
const ChargeTransactionPayment& RpcClient::GetDefaultCharge() const {
    return impl_->charge;
}
bool RpcClient::BypassesCertificateValidation() const {
    return impl_->bypass;
}

void RpcClient::SetTraceSink(TraceSink sink) {
    std::lock_guard lock(impl_->sinkMutex);
    impl_->sink = std::move(sink);
}

void RpcClient::Connect() {
    impl_->EnsureThread();
    asio::post(*impl_->ioc, [impl = impl_.get()] { impl->StartSession(); });
}

bool RpcClient::IsConnected() const {
    return impl_->mailbox->connected.load();
}

std::uint64_t RpcClient::Request(const std::string& method, nlohmann::json params) {
    const std::uint64_t id = impl_->nextId++;
    nlohmann::json msg = {
        {"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
    // dump() throws on strings that are not valid UTF-8. That happens before anything is queued,
    // so the id drawn above then gets no reply event.
    std::string text = msg.dump();
    // Before the first Connect() there is no thread to post to, so the failure is queued here and
    // reaches the caller through Poll() like any other.
    if (!impl_->ioc) {
        impl_->mailbox->Push(FailedReply(id, "not connected"));
        return id;
    }
    asio::post(*impl_->ioc, [impl = impl_.get(), id, text = std::move(text)]() mutable {
        if (!impl->session) {
            impl->mailbox->Push(FailedReply(id, "not connected"));
            return;
        }
        impl->session->Send(id, std::move(text));
    });
    return id;
}

void RpcClient::Close() {
    if (!impl_->ioc) return;
    asio::post(*impl_->ioc, [impl = impl_.get()] {
        if (impl->session) impl->session->Close();
    });
}

std::vector<RpcEvent> RpcClient::Poll() {
    std::vector<RpcEvent> events;
    std::deque<TraceEvent> traces;
    {
        std::lock_guard lock(impl_->mailbox->mutex);
        // Swapping empties both queues quickly under the lock. The sink runs after the lock is
        // released, so a slow one does not hold up the IO thread.
        events.swap(impl_->mailbox->events);
        traces.swap(impl_->mailbox->traces);
    }
    TraceSink sink;
    {
        std::lock_guard lock(impl_->sinkMutex);
        // Calling a copy lets the sink use SetTraceSink() itself without deadlocking on this
        // mutex.
        sink = impl_->sink;
    }
    if (sink) {
        for (const TraceEvent& t : traces) sink(t);
    }
    return events;
}

}  // namespace Services::Chain
