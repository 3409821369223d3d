// A loopback WebSocket JSON-RPC node stand-in (plain or TLS) for the RPC client tests.
// Runs on its own IO thread; methods: system_health, chain_getBlockHash, test_notify
// (a notification, then true), test_close (drops the connection without answering),
// test_raw (sends each text of its params as a frame of its own, with every "$ID" replaced by
// the request's id, and nothing else); anything else answers "Method not found".
// The server keeps the Host header and the TLS server name of the latest connection.
// SilentServer accepts TCP connections and never sends a byte.
#pragma once

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace ChainTest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Both members hold PEM text, which WsTestServer hands to its TLS context straight from memory, so
// no file is involved.
struct PemPair {
    std::string cert;
    std::string key;
};

// A fresh P-256 key and a self-signed certificate whose subjectAltName is `san`
// (for example "IP:127.0.0.1" or "DNS:elsewhere.test"), valid for an hour.
inline PemPair MakeSelfSignedCertificate(const std::string& san) {
    // These deleters let the unique_ptrs below free the OpenSSL objects also when one of the
    // throws leaves the function early.
    struct PkeyFree {
        void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    };
    struct X509Free {
        void operator()(X509* p) const { X509_free(p); }
    };
    struct BioFree {
        void operator()(BIO* p) const { BIO_free(p); }
    };
    struct ExtFree {
        void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    };
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    std::unique_ptr<X509, X509Free> cert(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot make a test key");
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions such as
    // the subjectAltName added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Both offsets are seconds from now. Starting a minute in the past keeps a clock that is
    // slightly behind from finding the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("keepvale test"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs. The call copies
    // the name as it stands, so the CN must be in it already.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtFree> ext(
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, san.c_str()));
    // The certificate takes a copy of the extension, so `ext` still owns and frees its own.
    // Position -1 appends.
    if (!ext || X509_add_ext(cert.get(), ext.get(), -1) != 1)
        throw std::runtime_error("cannot add SAN");
    // Signing comes last because the signature covers the fields set above; changing one
    // afterwards would invalidate it. The call returns the signature's size, and zero on failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign");

    auto toString = [](BIO* bio) {
        char* data = nullptr;
        // The pointer leads into the BIO's own memory, which has no terminating zero, so the text
        // is copied by length while the BIO is still alive.
        const long len = BIO_get_mem_data(bio, &data);
        return std::string(data, static_cast<std::size_t>(len));
    };
    std::unique_ptr<BIO, BioFree> certBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    // Without a cipher the key is written unencrypted, so loading it needs no password.
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {toString(certBio.get()), toString(keyBio.get())};
}

// What the server saw of the latest connection's opening.
struct SeenOpening {
    // Guards both strings: sessions write them on the IO thread while the test reads them from its
    // own.
    std::mutex mutex;
    std::string host;        // the upgrade request's Host header
    std::string serverName;  // the TLS server name, empty when the client sent none
};

// One connection, run as a chain of asynchronous steps: Start, Accept, then Read, Answer and Write
// in turn. Each pending handler holds a shared_ptr to the session, so it lives while a step is
// outstanding and is destroyed once a handler returns without starting another.
template <class WsStream>
class ServerSession : public std::enable_shared_from_this<ServerSession<WsStream>> {
public:
    template <class... Args>
    explicit ServerSession(SeenOpening& seen, Args&&... args)
        : seen_(seen), ws_(std::forward<Args>(args)...) {}

    void Start() {
        // The choice must be made at compile time: the plain stream's next layer is a tcp_stream,
        // which has no async_handshake to compile against.
        if constexpr (std::is_same_v<WsStream, websocket::stream<beast::tcp_stream>>) {
            Accept();
        } else {
            ws_.next_layer().async_handshake(
                asio::ssl::stream_base::server,
                [self = this->shared_from_this()](beast::error_code ec) {
                    if (ec) return;
                    const char* name = SSL_get_servername(self->ws_.next_layer().native_handle(),
                                                          TLSEXT_NAMETYPE_host_name);
                    // The lock is still held while Accept runs. That cannot deadlock, because
                    // Accept only starts a read, and its handler, which locks the same mutex, is
                    // not run from inside the starting call.
                    std::lock_guard lock(self->seen_.mutex);
                    self->seen_.serverName = name ? name : "";
                    self->Accept();
                });
        }
    }

private:
    void Accept() {
        // The upgrade request is read as ordinary HTTP first, so that its Host header can be
        // recorded; the WebSocket accept then works from the request already read.
        beast::http::async_read(
            ws_.next_layer(), buffer_, upgrade_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return;
                {
                    std::lock_guard lock(self->seen_.mutex);
                    self->seen_.host = std::string(self->upgrade_[beast::http::field::host]);
                }
                self->ws_.async_accept(self->upgrade_, [self](beast::error_code ec2) {
                    if (!ec2) self->Read();
                });
            });
    }

    void Read() {
        ws_.async_read(buffer_,
                       [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                           if (ec) return;
                           const auto request = nlohmann::json::parse(
                               beast::buffers_to_string(self->buffer_.data()), nullptr, false);
                           // async_read appends to the buffer, so without this the next message
                           // would be parsed together with this one.
                           self->buffer_.consume(self->buffer_.size());
                           self->Answer(request);
                       });
    }

    void Answer(const nlohmann::json& request) {
        const std::string method = request.value("method", "");
        // A request without an id is answered with a null id.
        const nlohmann::json id = request.contains("id") ? request["id"] : nlohmann::json();
        if (method == "test_close") {
            // Closes the TCP socket beneath the WebSocket and TLS layers, so the client gets no
            // close frame. No further step is started, which ends the session.
            beast::get_lowest_layer(ws_).socket().close();
            return;
        }
        if (method == "test_raw") {
            for (const auto& frame : request["params"]) {
                std::string text = frame.get<std::string>();
                // dump() gives the id as JSON text: with id 7, {"id":$ID} becomes {"id":7}, while
                // a string id keeps its quotes.
                for (auto at = text.find("$ID"); at != std::string::npos; at = text.find("$ID"))
                    text.replace(at, 3, id.dump());
                out_.push_back(std::move(text));
            }
            return Write();
        }
        nlohmann::json reply = {{"jsonrpc", "2.0"}, {"id", id}};
        if (method == "system_health") {
            reply["result"] = {{"peers", 0}, {"isSyncing", false}, {"shouldHavePeers", false}};
        } else if (method == "chain_getBlockHash") {
            reply["result"] = "0x" + std::string(64, 'a');
        } else if (method == "test_notify") {
            // Queued ahead of the reply, so the client receives the notification while its call is
            // still waiting.
            out_.push_back(nlohmann::json{
                {"jsonrpc", "2.0"},
                {"method", "chain_newHead"},
                {"params", {}}}.dump());
            reply["result"] = true;
        } else {
            reply["error"] = {{"code", -32601}, {"message", "Method not found"}};
        }
        out_.push_back(reply.dump());
        Write();
    }

    // Sends the queued frames one after another, since a WebSocket stream allows one write at a
    // time, and reads again once the queue is empty. An empty test_raw list thus goes straight
    // back to reading.
    void Write() {
        if (out_.empty()) return Read();
        ws_.text(true);
        ws_.async_write(asio::buffer(out_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return;
                            // The frame may be dropped only now: the write used the string's own
                            // memory until it completed.
                            self->out_.pop_front();
                            self->Write();
                        });
    }

    SeenOpening& seen_;
    WsStream ws_;
    beast::flat_buffer buffer_;
    beast::http::request<beast::http::string_body> upgrade_;
    std::deque<std::string> out_;
};

class WsTestServer {
public:
    // pem: certificate and key for wss; none for plain ws.
    explicit WsTestServer(std::optional<PemPair> pem = std::nullopt)
        : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        // The presence of a TLS context later decides, in AcceptNext, which kind of session a
        // connection gets, so it is set up before accepting starts.
        if (pem) {
            tls_.emplace(asio::ssl::context::tls_server);
            tls_->use_certificate_chain(asio::buffer(pem->cert));
            tls_->use_private_key(asio::buffer(pem->key), asio::ssl::context::pem);
        }
        // An accept must be pending before the thread starts, because run() returns at once when
        // there is no work.
        AcceptNext();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~WsTestServer() {
        // stop() makes run() return without waiting for open connections. The join must come
        // before the members are destroyed, as the thread still uses them.
        ioc_.stop();
        thread_.join();
    }

    unsigned short Port() const { return port_; }
    std::string SeenHost() {
        std::lock_guard lock(seen_.mutex);
        return seen_.host;
    }
    std::string SeenServerName() {
        std::lock_guard lock(seen_.mutex);
        return seen_.serverName;
    }

private:
    void AcceptNext() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            if (tls_) {
                // The temporary shared_ptr is gone after this statement; the handler that Start
                // registers keeps the session alive.
                std::make_shared<
                    ServerSession<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>>(
                    seen_, std::move(socket), *tls_)
                    ->Start();
            } else {
                std::make_shared<ServerSession<websocket::stream<beast::tcp_stream>>>(
                    seen_, std::move(socket))
                    ->Start();
            }
            AcceptNext();
        });
    }

    // Declared before ioc_ and so destroyed after it: sessions held by pending handlers refer to
    // this object until the io_context goes.
    SeenOpening seen_;
    asio::io_context ioc_;
    std::optional<asio::ssl::context> tls_;
    tcp::acceptor acceptor_;
    // The acceptor asks for port 0, so the system picks a free one. It is read once here, which
    // requires acceptor_ to be declared earlier.
    unsigned short port_ = acceptor_.local_endpoint().port();
    std::thread thread_;
};

class SilentServer {
public:
    SilentServer() : acceptor_(ioc_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        AcceptNext();
        thread_ = std::thread([this] { ioc_.run(); });
    }
    ~SilentServer() {
        ioc_.stop();
        thread_.join();
    }

    unsigned short Port() const { return port_; }

private:
    void AcceptNext() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec) return;
            // Keeping the socket keeps the connection open; letting it go would close it, and the
            // client would see an end instead of silence.
            held_.push_back(std::move(socket));
            AcceptNext();
        });
    }

    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    unsigned short port_ = acceptor_.local_endpoint().port();
    // Declared after ioc_, so the sockets are destroyed before the io_context they belong to.
    std::deque<tcp::socket> held_;
    std::thread thread_;
};

}  // namespace ChainTest
