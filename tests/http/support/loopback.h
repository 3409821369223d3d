// Loopback fixtures for HTTP tests: a cpp-httplib server (plain or TLS) on a free port, a
// scripted raw-socket server for answers no well-behaved server gives, a throw-away test PKI,
// and a helper that drives an HttpClient until an operation completes.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "services/http/http_client.h"

namespace TestHttp {

using namespace std::chrono_literals;

// Polls until the operation is done. The guard only keeps a broken build from hanging CI.
inline void Drive(Http::HttpClient& client, const Http::HttpOperation& op,
                  std::chrono::seconds guard = 30s) {
    // The limit is measured on the steady clock, so a change of the system time can neither cut
    // the wait short nor stretch it.
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!op.IsDone()) {
        client.Poll();
        if (std::chrono::steady_clock::now() > deadline) {
            // ADD_FAILURE marks the test as failed but does not end it. The caller carries on with
            // an unfinished operation, so it must not take a return from here as proof of
            // completion.
            ADD_FAILURE() << "operation did not complete";
            return;
        }
        // The pause keeps the loop from using a whole core while the server threads in the same
        // process need time to answer.
        std::this_thread::sleep_for(1ms);
    }
}

// A directory under the system temp folder, removed with everything in it.
class TempDir {
public:
    // The process id keeps test binaries that run in parallel apart, and the random number
    // separates several directories of one process.
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("kv-http-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // The overload with an error code is used because an exception that leaves a destructor
        // would end the whole test program. A failed removal is simply ignored.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would name the same directory, and whichever object died first would delete it under
    // the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Joins the name to the directory and creates nothing, so the result can be handed to code
    // that writes the file itself.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// ---- cpp-httplib servers ------------------------------------------------------------------

// Runs a configured httplib server (Server or SSLServer) on 127.0.0.1 and a free port.
template <class ServerT>
class ServerThread {
public:
    // Passes its arguments straight to the server's constructor: none for a plain server, the
    // certificate and key paths for a TLS one.
    template <class... Args>
    explicit ServerThread(Args&&... args) : server_(std::forward<Args>(args)...) {}
    ~ServerThread() { Stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    ServerT& Server() { return server_; }

    // Call after the routes are set.
    void Start() {
        // Binding happens on the calling thread, before the listener starts, so the port is known
        // by the time Start returns. The free port lets parallel tests avoid each other.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // A failed assertion returns from Start only, before a thread exists. Stop then finds
        // nothing to join, and the test itself goes on.
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            // Set when listening ends for whatever reason. If it fails at once, is_running never
            // becomes true, and without this flag the wait below would not end.
            ended_ = true;
        });
        while (!server_.is_running() && !ended_) std::this_thread::sleep_for(1ms);
    }
    void Stop() {
        // Covers a server that never started and a second call, since a joined thread is no longer
        // joinable. This is why a test may call Stop itself and leave the destructor to call it
        // again.
        if (!thread_.joinable()) return;
        // The stop has to come before the join, because the thread returns only once
        // listen_after_bind does.
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        const bool tls = std::is_same_v<ServerT, httplib::SSLServer>;
        return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port_) +
               path;
    }

private:
    ServerT server_;
    int port_ = 0;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// ---- raw-socket server --------------------------------------------------------------------

class FileDescriptor {
public:
    // Owns one descriptor, with -1 meaning none. Declaring the move operations removes the copy
    // operations, so two objects cannot close the same number.
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        // Without this check a self-move would close the descriptor and then keep -1.
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        // Clearing the number makes a second Reset harmless. Otherwise it could close an unrelated
        // descriptor that had been given the same number since.
        fd_ = -1;
    }

private:
    int fd_;
};

// One accepted connection, handed to the server's script with the request already read.
class RawConnection {
public:
    // Borrows the descriptor and the stop flag from the server, which closes the socket as soon as
    // the script returns. A script must therefore not keep this object, and returning is how it
    // ends the connection.
    RawConnection(int fd, std::string request, const std::atomic<bool>& stopping)
        : fd_(fd), request_(std::move(request)), stopping_(stopping) {}

    const std::string& Request() const { return request_; }
    bool Stopping() const { return stopping_; }

    // Sends all bytes; false once the peer has gone (or the server is stopping).
    bool Send(std::string_view data) {
        while (!data.empty()) {
            // Waits at most 20 ms at a time, so a peer that has stopped reading cannot keep the
            // server from noticing that it should stop.
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) {
                if (stopping_) return false;
                continue;
            }
            // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it
            // SIGPIPE would kill the test process.
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            // send may accept only part of the data. If it takes 3 of 10 bytes, the next round
            // offers the remaining 7.
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Holds the connection open, sending nothing, until the server is stopped or the peer
    // closes it.
    void StallUntilPeerCloses() {
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[256];
                // Bytes that still arrive are read and thrown away. Left in the socket, they would
                // make poll return at once each time. Zero means the peer closed, a negative
                // result that the connection failed.
                if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
            }
        }
    }

private:
    int fd_;
    std::string request_;
    const std::atomic<bool>& stopping_;
};

// Accepts connections one after another on 127.0.0.1 and runs the script on each.
class RawServer {
public:
    using Script = std::function<void(RawConnection&)>;

    // Binds to port 0 so that the kernel picks a free one, then reads the number back. The thread
    // starts last, when the port and the listening socket are ready, so a client may connect as
    // soon as the constructor returns.
    explicit RawServer(Script script) : script_(std::move(script)) {
        listen_ = FileDescriptor(::socket(AF_INET, SOCK_STREAM, 0));
        const int one = 1;
        ::setsockopt(listen_.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_.Get(), 16) != 0) {
            ADD_FAILURE() << "raw server cannot listen";
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(listen_.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~RawServer() {
        // The thread looks at this flag between its 20 ms waits. A script with a loop of its own
        // has to check Stopping() too, or the join below waits for it.
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Returns a copy made under the lock, because the server thread may add a request at the same
    // time.
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        while (!stopping_) {
            pollfd p{listen_.Get(), POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            // Owns the connection for this round of the loop and closes it after the script, even
            // if the script returned early.
            FileDescriptor conn(::accept(listen_.Get(), nullptr, nullptr));
            if (conn.Get() < 0) continue;
            std::string request = ReadRequest(conn.Get());
            {
                std::lock_guard lock(mutex_);
                // Recorded before the script runs, so a test that has seen the answer also finds
                // the request here. A peer that connects and closes without sending leaves an
                // empty string.
                requests_.push_back(request);
            }
            RawConnection connection(conn.Get(), std::move(request), stopping_);
            // Runs on the server thread. Until it returns no other connection is accepted, and
            // further clients wait in the listen queue.
            script_(connection);
        }
    }

    // Reads the head and a Content-Length body.
    std::string ReadRequest(int fd) {
        std::string data;
        // The total number of bytes to read, with npos meaning that the head is not complete yet.
        std::size_t want = std::string::npos;
        while (!stopping_) {
            if (want != std::string::npos && data.size() >= want) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // The peer closed or the read failed: what has arrived so far is returned, possibly a
            // cut request.
            if (n <= 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            const auto end = data.find("\r\n\r\n");
            if (want == std::string::npos && end != std::string::npos) {
                std::size_t length = 0;
                // Header names are case-insensitive, so the search runs on a lower-cased copy
                // while the returned data keeps its original spelling.
                std::string head = data.substr(0, end);
                for (auto& c : head)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (const auto at = head.find("\r\ncontent-length:"); at != std::string::npos) {
                    // 17 is the length of "\r\ncontent-length:", and strtoul skips the space after
                    // the colon. Without the header the length stays 0 and the request ends at the
                    // blank line.
                    length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
                }
                // With the blank line at offset 40 and a length of 5, reading goes on until 49
                // bytes are there: 40 of head, 4 of separator, 5 of body.
                want = end + 4 + length;
            }
        }
        return data;
    }

    Script script_;
    FileDescriptor listen_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The body of a raw request (after the blank line).
inline std::string BodyOf(const std::string& request) {
    const auto end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Header lines of a raw request, in order, without the request line.
inline std::vector<std::string> HeaderLinesOf(const std::string& request) {
    // For "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\n" the loop starts at the line break after the
    // request line and collects "A: 1" and "B: 2". It stops when the position reaches the blank
    // line. A request without headers has both positions equal and gives an empty list.
    std::vector<std::string> lines;
    const auto end = request.find("\r\n\r\n");
    std::size_t at = request.find("\r\n");
    while (at != std::string::npos && at < end) {
        const auto next = request.find("\r\n", at + 2);
        lines.push_back(request.substr(at + 2, next - at - 2));
        at = next;
    }
    return lines;
}

inline std::string RequestLineOf(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
inline int ClosedPort() {
    FileDescriptor fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// ---- test PKI -----------------------------------------------------------------------------

struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
struct BioDeleter {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using Cert = std::unique_ptr<X509, X509Deleter>;

struct KeyPair {
    Pkey key;
    Cert cert;
};

inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    // The context tells OpenSSL whose keys the symbolic values refer to: "hash" is computed from
    // the subject's public key, "keyid" is taken from the issuer's certificate.
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr) << value;
    // Adds a copy at the end of the list, so the extension made here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `cn`: a self-signed CA when issuer is null, else a server certificate
// for `san` signed by the issuer.
inline KeyPair MakeCertificate(const std::string& cn, const KeyPair* issuer, const char* san,
                               long serial) {
    KeyPair out;
    out.key.reset(EVP_EC_gen("P-256"));
    out.cert.reset(X509_new());
    X509* x = out.cert.get();
    // The field counts from zero: 2 stands for X.509 version 3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Valid from an hour ago until a day ahead, in seconds relative to now, so a small clock
    // difference does not make it look not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, out.key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    // A self-signed certificate is its own issuer, so name, key identifiers and signature all come
    // from the same pair.
    X509* signer = issuer ? issuer->cert.get() : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));
    // Comes after the public key is set, which it hashes, and before the authority identifier,
    // which for a self-signed certificate reads this very extension.
    AddExtension(x, signer, NID_subject_key_identifier, "hash");
    AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
    if (!issuer) {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(x, signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host name against this list, so the name in the subject alone would
        // not be enough.
        AddExtension(x, signer, NID_subject_alt_name, san);
    }
    // The signature covers everything set above, so it must be the last change to the certificate.
    X509_sign(x, issuer ? issuer->key.get() : out.key.get(), EVP_sha256());
    return out;
}

inline void WritePem(const KeyPair& pair, const std::string& certPath, const std::string& keyPath) {
    std::unique_ptr<BIO, BioDeleter> c(BIO_new_file(certPath.c_str(), "w"));
    ASSERT_TRUE(c && PEM_write_bio_X509(c.get(), pair.cert.get()));
    // An empty key path writes the certificate alone, as for the CAs, whose keys are needed only
    // in memory for signing.
    if (!keyPath.empty()) {
        std::unique_ptr<BIO, BioDeleter> k(BIO_new_file(keyPath.c_str(), "w"));
        // No cipher and no passphrase are given, so a server can load the key without asking for
        // one.
        ASSERT_TRUE(k && PEM_write_bio_PrivateKey(k.get(), pair.key.get(), nullptr, nullptr, 0,
                                                  nullptr, nullptr));
    }
}

// Files of a fresh test PKI: a trusted CA, a server certificate for localhost and 127.0.0.1,
// a server certificate for another host name, and a second CA nobody trusts.
struct TestPki {
    // Declared first because the paths below are built from it, and members are initialised in
    // order of declaration. The files vanish with this object, so it has to outlive whatever still
    // loads them.
    TempDir dir;
    std::string caCert = dir.File("ca.pem");
    std::string otherCaCert = dir.File("other-ca.pem");
    std::string serverCert = dir.File("server.pem");
    std::string serverKey = dir.File("server.key");
    std::string wrongHostCert = dir.File("wrong-host.pem");
    std::string wrongHostKey = dir.File("wrong-host.key");

    TestPki() {
        const KeyPair ca = MakeCertificate("Keepvale Test CA", nullptr, nullptr, 1);
        const KeyPair other = MakeCertificate("Keepvale Other CA", nullptr, nullptr, 2);
        const KeyPair server = MakeCertificate("localhost", &ca, "DNS:localhost,IP:127.0.0.1", 3);
        // Signed by the same CA as the good certificate, so only its host name can be the reason
        // for a client to refuse it.
        const KeyPair wrong = MakeCertificate("wrong.example", &ca, "DNS:wrong.example", 4);
        WritePem(ca, caCert, "");
        WritePem(other, otherCaCert, "");
        WritePem(server, serverCert, serverKey);
        WritePem(wrong, wrongHostCert, wrongHostKey);
    }
};

}  // namespace TestHttp
