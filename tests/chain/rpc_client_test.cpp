// The WebSocket JSON-RPC client against a loopback node stand-in (ws and wss).
#include "services/chain/rpc_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

#include "chain/ws_test_server.h"
#include "io/temp_dir.h"

using namespace Services::Chain;
using ChainTest::MakeSelfSignedCertificate;
using ChainTest::WsTestServer;

namespace {

// Polls the client (as the main thread would each frame) until `done` or a 10 s guard.
class Poller {
public:
    // The sink captures this, so trace lines land in this very object; a copy of the Poller would
    // not receive them.
    explicit Poller(RpcClient& client) : client_(client) {
        client_.SetTraceSink([this](const TraceEvent& t) { traces.push_back(t); });
    }
    // Each round drains the client into events before it asks done, so the condition can look at
    // everything received so far. An event that arrives during one wait is kept and can satisfy a
    // later one. The result is false on time-out, which callers turn into a fatal failure.
    template <class Pred>
    bool Until(Pred done) {
        // A steady clock keeps the guard at 10 s even if the system time is changed during the
        // test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& e : client_.Poll()) events.push_back(std::move(e));
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Returns the first match in order of arrival, or nullptr. The id counts only for replies; for
    // the other kinds it is ignored. The pointer goes into events, so it is valid only until the
    // next poll adds to that vector.
    const RpcEvent* Find(RpcEvent::Kind kind, std::uint64_t id = 0) const {
        for (const auto& e : events) {
            if (e.kind == kind && (kind != RpcEvent::Kind::Reply || e.id == id)) return &e;
        }
        return nullptr;
    }
    // Succeeds after a single poll if such an event was ever received and not cleared. To wait for
    // a second event of the same kind, clear events first or count them.
    bool WaitFor(RpcEvent::Kind kind, std::uint64_t id = 0) {
        return Until([&] { return Find(kind, id) != nullptr; });
    }
    bool Traced(const std::string& part) const {
        for (const auto& t : traces) {
            if (t.message.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<RpcEvent> events;
    std::vector<TraceEvent> traces;

private:
    // Not owned: the client must exist for as long as this object polls it, which is why tests
    // declare the client first.
    RpcClient& client_;
};

std::string Url(const char* scheme, unsigned short port) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/dot";
}

// Binding to port 0 lets the system choose a free port. The acceptor closes on return, so nothing
// listens there any more and a connection to it is refused.
unsigned short UnusedPort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

}  // namespace

TEST(UriParse, AcceptsWsAndWssAndRefusesTheRest) {
    // The text is a string_view because one row ends in the middle of a longer literal, which a C
    // string could not express.
    struct Good {
        std::string_view text;
        const char* scheme;
        const char* host;
        std::uint16_t port;
        const char* target;
        const char* shown;  // ToString: the default port left out, the fragment dropped
    };
    // A port is left out of the shown form only if it is the default of its own scheme, so 443
    // stays with ws and 80 stays with wss. IPv6 hosts lose their brackets in host and get them
    // back in ToString. In the last row the view is 14 characters long, so it ends after 9944 and
    // the final 1 must not be read.
    const Good good[] = {
        {"wss://rpc.example.net/dot", "wss", "rpc.example.net", 443, "/dot",
         "wss://rpc.example.net/dot"},
        {"WS://127.0.0.1:9944", "ws", "127.0.0.1", 9944, "/", "ws://127.0.0.1:9944/"},
        {"ws://host/a?b=c#frag", "ws", "host", 80, "/a?b=c", "ws://host/a?b=c"},
        {"ws://host?k=v", "ws", "host", 80, "/?k=v", "ws://host/?k=v"},
        {"ws://host:443/", "ws", "host", 443, "/", "ws://host:443/"},
        {"wss://host:80/", "wss", "host", 80, "/", "wss://host:80/"},
        {"wss://host:8443/x", "wss", "host", 8443, "/x", "wss://host:8443/x"},
        {"ws://host:65535", "ws", "host", 65535, "/", "ws://host:65535/"},
        {"ws://[::1]:9944/a?b=c", "ws", "::1", 9944, "/a?b=c", "ws://[::1]:9944/a?b=c"},
        {"wss://[::1]/", "wss", "::1", 443, "/", "wss://[::1]/"},
        // A view that ends inside a longer text reads only what it shows.
        {std::string_view("ws://host:99441", 14), "ws", "host", 9944, "/", "ws://host:9944/"},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        const Uri u = Uri::Parse(g.text);
        EXPECT_EQ(u.scheme, g.scheme);
        EXPECT_EQ(u.host, g.host);
        EXPECT_EQ(u.port, g.port);
        EXPECT_EQ(u.target, g.target);
        EXPECT_EQ(u.ToString(), g.shown);
    }
    // Ports are refused by their full value: cut to 16 bits, 65536 would become 0 but 70000 would
    // become 4464 and look valid. Blanks and control characters are refused because the target
    // goes into the HTTP request line, where a line break would start a header of its own.
    for (const char* bad :
         {"", "rpc.example.net/dot", "https://rpc.example.net", "wss://", "wss:///dot",
          "wss://host:0", "wss://host:65536", "wss://host:70000", "wss://host:", "wss://host:12a",
          "wss://us@host", "wss://ho st/", "wss://[::1", "wss://[::1]x",
          "wss://[::1]:", "wss://host/a b", "wss://host/a\x7f", "wss://host/a\r\nX: y"}) {
        EXPECT_THROW((void)Uri::Parse(bad), UriError) << bad;
    }
}

TEST(RpcClientTest, UnconnectedClientKeepsItsSettingsAndRefusesRequests) {
    RpcClient client(Uri::Parse("wss://rpc.example.net/dot"), ChargeTransactionPayment::Default(),
                     false);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetDefaultCharge().tip, 0u);
    EXPECT_FALSE(client.BypassesCertificateValidation());
    Poller poll(client);
    // Without a connection a request still returns an id. The failure comes back through Poll() as
    // a reply with that id, so callers handle it in the same place as any other answer.
    const auto id = client.Request("system_health");
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    client.Close();  // no connection: nothing happens
    EXPECT_FALSE(client.IsConnected());
}

TEST(RpcClientTest, PlainWebSocketRequestsAreAnsweredById) {
    // Declared before the client and so destroyed after it: the node is still there while the
    // client shuts down. The other tests keep this order too.
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    client.Connect();  // a second call while connecting changes nothing
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(poll.Traced("Connected to ws://127.0.0.1:"));

    // Four requests are under way at once, and each answer is found by the id its request
    // returned, not by its place in the sequence.
    const auto health = client.Request("system_health");
    const auto hash = client.Request("chain_getBlockHash", nlohmann::json::array({0}));
    const auto notify = client.Request("test_notify");
    const auto unknown = client.Request("no_such_method");
    ASSERT_TRUE(poll.Until([&] {
        return poll.Find(RpcEvent::Kind::Reply, health) && poll.Find(RpcEvent::Kind::Reply, hash) &&
               poll.Find(RpcEvent::Kind::Reply, notify) &&
               poll.Find(RpcEvent::Kind::Reply, unknown);
    }));
    // The pointer is taken after the wait, when nothing polls any more, so it stays valid for the
    // checks that follow.
    const RpcEvent* h = poll.Find(RpcEvent::Kind::Reply, health);
    ASSERT_TRUE(h->ok);
    EXPECT_EQ(h->result["peers"], 0);
    EXPECT_EQ(poll.Find(RpcEvent::Kind::Reply, hash)->result, "0x" + std::string(64, 'a'));
    EXPECT_TRUE(poll.Find(RpcEvent::Kind::Reply, notify)->ok);
    const RpcEvent* u = poll.Find(RpcEvent::Kind::Reply, unknown);
    EXPECT_FALSE(u->ok);
    // -32601 is the JSON-RPC code for an unknown method. The node's error code must come through
    // in the text of the failed reply.
    EXPECT_NE(u->error.find("-32601"), std::string::npos);

    client.Close();
    client.Close();  // a second call while closing changes nothing
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Disconnected));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(poll.Find(RpcEvent::Kind::Disconnected)->error, "")
        << "a close asked for is no failure";
    // Gives a second Disconnected event, which the repeated Close() might cause, time to arrive. A
    // wait for the event would not do, as it is already satisfied by the first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& e : client.Poll()) poll.events.push_back(std::move(e));
    EXPECT_EQ(std::count_if(poll.events.begin(), poll.events.end(),
                            [](auto& e) { return e.kind == RpcEvent::Kind::Disconnected; }),
              1);
    // After a close the client can connect again.
    poll.events.clear();
    // The events were cleared because the Connected event of the first connection would otherwise
    // end the wait below at once and prove nothing.
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
}

TEST(RpcClientTest, TraceLinesLeaveOutTheQuery) {
    // Hosted nodes take an access key in the query; it must not reach the log.
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port()) + "?apikey=S3CRET"),
                     ChargeTransactionPayment::Default(), false);
    Poller poll(client);
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    client.Close();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Disconnected));
    RpcClient refused(Uri::Parse(Url("ws", UnusedPort()) + "?apikey=S3CRET"),
                      ChargeTransactionPayment::Default(), false);
    // The second client takes the failing path, whose trace lines are built around an error and
    // could carry the address in another form.
    Poller refusedPoll(refused);
    refused.Connect();
    ASSERT_TRUE(refusedPoll.WaitFor(RpcEvent::Kind::ConnectFailed));
    for (const Poller* p : {&poll, &refusedPoll}) {
        // Without any trace lines the loop below would pass while checking nothing.
        ASSERT_FALSE(p->traces.empty());
        for (const auto& t : p->traces) EXPECT_EQ(t.message.find("S3CRET"), std::string::npos);
    }
    EXPECT_TRUE(
        poll.Traced("Connected to ws://127.0.0.1:" + std::to_string(server.Port()) + "/dot"));
}

TEST(RpcClientTest, RefusedConnectionIsReportedNotThrown) {
    RpcClient client(Uri::Parse(Url("ws", UnusedPort())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    // The failure is delivered as an event because it happens after Connect() has returned, when
    // there is no caller left to throw to.
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::ConnectFailed));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.empty());
    EXPECT_TRUE(poll.Traced("failed"));
    const auto id = client.Request("system_health");
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    // A failed attempt is over: the next Connect() tries again.
    client.Connect();
    // Counts events instead of using WaitFor, since the first ConnectFailed is still in the list
    // and would satisfy it immediately.
    EXPECT_TRUE(poll.Until([&] {
        return std::count_if(poll.events.begin(), poll.events.end(),
                             [](auto& e) { return e.kind == RpcEvent::Kind::ConnectFailed; }) == 2;
    }));
}

TEST(RpcClientTest, DroppedConnectionFailsPendingRequests) {
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    const auto id = client.Request("test_close");
    // Waits for both the reply and the disconnect, so the test does not depend on which of them is
    // reported first.
    ASSERT_TRUE(poll.Until([&] {
        return poll.Find(RpcEvent::Kind::Reply, id) && poll.Find(RpcEvent::Kind::Disconnected);
    }));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    EXPECT_FALSE(client.IsConnected());
    // A connection lost unasked carries an error text, while one closed by Close() has an empty
    // one; this is how a caller tells them apart.
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Disconnected)->error.empty());
}

TEST(RpcClientTest, CloseWhileConnectingCancelsTheConnection) {
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    // No poll happens between the two calls, so the client has not yet reported a connection. The
    // attempt must end as ConnectFailed and not as Disconnected, which is for connections that
    // were reported as made.
    client.Close();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::ConnectFailed));
    EXPECT_NE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.find("cancelled"), std::string::npos);
    // Leaves time for a handshake that was already under way to finish. A late Connected event
    // would tell the caller that a cancelled connection is in use.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (auto& e : client.Poll()) poll.events.push_back(std::move(e));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Connected));
    EXPECT_FALSE(client.IsConnected());
}

TEST(RpcClientTest, NodeThatNeverAnswersTheHandshakeTimesOut) {
    // A listener that takes the TCP connection and says nothing: the TLS or WebSocket
    // handshake gives up after the time allowed.
    ChainTest::SilentServer silent;
    // With ws the client is stuck in the WebSocket handshake, with wss already in the TLS
    // handshake before it, so both stages have to keep to the limit.
    for (const char* scheme : {"ws", "wss"}) {
        SCOPED_TRACE(scheme);
        RpcClientOptions options;
        // Must stay well below the 10 s guard of the Poller, or the wait would give up before the
        // client does.
        options.handshakeTimeoutSeconds = 1;
        RpcClient client(Uri::Parse(Url(scheme, silent.Port())),
                         ChargeTransactionPayment::Default(), false, options);
        Poller poll(client);
        client.Connect();
        ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::ConnectFailed));
        EXPECT_NE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.find("handshake"),
                  std::string::npos);
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(RpcClientTest, HostileAnswersNeitherCrashNorStopTheClient) {
    // Each case: the frames the node sends for one request ("$ID" stands for its id), and
    // how that request ends. The next request on the same connection is still answered.
    enum class Ends { Ok, Failed, Unanswered };
    // Failed still means exactly one reply, with ok false, while Unanswered means that the frame
    // could not be tied to the request and it stays pending. The default for expect lets the
    // Unanswered rows leave it out.
    struct Case {
        const char* why;
        std::vector<std::string> frames;
        Ends ends;
        std::string expect = {};  // Ok: the result as JSON text; Failed: part of the error
    };
    // Builds empty arrays inside each other: nested(2) is [[]].
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // About 2 MB of text, built once for two rows. Code that calls itself once per level would run
    // out of stack on it, so such a frame has to be refused by its depth.
    const std::string deep = nested(1'000'000);
    // In the last row the error comes before the id, so the id has to be found behind the deep
    // part for the request to fail at all; otherwise it would stay unanswered. The row with 32
    // levels shows that ordinary nesting is still accepted.
    const Case cases[] = {
        {"not JSON", {"{\"id\":$ID,"}, Ends::Unanswered},
        {"not an object", {"[{\"id\":$ID,\"result\":1}]"}, Ends::Unanswered},
        {"id as text", {"{\"id\":\"$ID\",\"result\":1}"}, Ends::Unanswered},
        {"negative id", {"{\"id\":-1,\"result\":1}"}, Ends::Unanswered},
        {"neither result nor error", {"{\"id\":$ID}"}, Ends::Failed, "neither"},
        {"error object", {"{\"id\":$ID,\"error\":{\"code\":-32000}}"}, Ends::Failed, "-32000"},
        {"null result", {"{\"id\":$ID,\"result\":null}"}, Ends::Ok, "null"},
        {"answered twice",
         {"{\"id\":$ID,\"result\":1}", "{\"id\":$ID,\"result\":2}"},
         Ends::Ok,
         "1"},
        {"result nested 32 levels",
         {"{\"id\":$ID,\"result\":" + nested(32) + "}"},
         Ends::Ok,
         nested(32)},
        {"result nested a million levels deep",
         {"{\"id\":$ID,\"result\":" + deep + "}"},
         Ends::Failed,
         "deep"},
        {"error nested a million levels deep",
         {"{\"error\":" + deep + ",\"id\":$ID}"},
         Ends::Failed,
         "deep"},
    };
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    std::vector<std::uint64_t> unanswered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The frames travel as the parameters of the request, so the node learns from the request
        // itself what to send back for it.
        const auto raw = client.Request("test_raw", c.frames);
        const auto next = client.Request("system_health");
        // The node answers in order, so once `next` is answered every frame before it is read.
        ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, next));
        EXPECT_TRUE(poll.Find(RpcEvent::Kind::Reply, next)->ok);
        EXPECT_TRUE(client.IsConnected());
        // Counted rather than looked up with Find, which would return the first reply and hide a
        // second one in the row that answers twice.
        const auto replies = std::count_if(poll.events.begin(), poll.events.end(), [&](auto& e) {
            return e.kind == RpcEvent::Kind::Reply && e.id == raw;
        });
        // The id is kept for the end of the test, because its failure is due only once the
        // connection closes.
        if (c.ends == Ends::Unanswered) {
            EXPECT_EQ(replies, 0);
            unanswered.push_back(raw);
            continue;
        }
        ASSERT_EQ(replies, 1);
        const RpcEvent* r = poll.Find(RpcEvent::Kind::Reply, raw);
        // Fatal, because what is checked next depends on it: the result for a success, the error
        // text for a failure.
        ASSERT_EQ(r->ok, c.ends == Ends::Ok) << r->error;
        if (r->ok) {
            EXPECT_EQ(r->result.dump(), c.expect);
        } else {
            EXPECT_NE(r->error.find(c.expect), std::string::npos) << r->error;
        }
    }
    // Requests the node never answered fail when the connection ends.
    client.Close();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Disconnected));
    for (const auto id : unanswered) {
        // Waits for each reply instead of expecting it at once, so the failures may arrive after
        // the Disconnected event.
        ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
        EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    }
}

TEST(RpcClientTest, DestroyingAConnectedClientDoesNotHang) {
    WsTestServer server;
    // Held by pointer so that the test decides when the client is destroyed, while the server and
    // the Poller still exist.
    auto client = std::make_unique<RpcClient>(Uri::Parse(Url("ws", server.Port())),
                                              ChargeTransactionPayment::Default(), false);
    Poller poll(*client);
    client->Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    (void)client->Request("system_health");
    // Destroys the client while it is connected and a request has just been sent. The Poller still
    // refers to it, so it must not be polled after this line.
    client.reset();
}

// Making a certificate needs a fresh key, so the three pairs are shared by the tests of this
// suite. They are held in optionals because they are filled in SetUpTestSuite, not during static
// initialisation.
class SecureRpcClient : public ::testing::Test {
protected:
    // Certificates are made once per run: one for 127.0.0.1, one for another host name.
    static void SetUpTestSuite() {
        ipPem = MakeSelfSignedCertificate("IP:127.0.0.1");
        otherPem = MakeSelfSignedCertificate("DNS:elsewhere.test");
        namePem = MakeSelfSignedCertificate("DNS:localhost");
        // The plain pointers only shorten the use in the tests to *ip and the like. They are set
        // after the optionals are filled and point into them.
        ip = &*ipPem;
        other = &*otherPem;
        name = &*namePem;
    }
    static inline std::optional<ChainTest::PemPair> ipPem, otherPem, namePem;
    static inline const ChainTest::PemPair* ip = nullptr;
    static inline const ChainTest::PemPair* other = nullptr;
    static inline const ChainTest::PemPair* name = nullptr;
};

TEST_F(SecureRpcClient, TrustedCertificateForTheHostConnects) {
    WsTestServer server(*ip);
    RpcClientOptions options;
    // A self-signed certificate is its own issuer, so trusting it directly is enough to verify the
    // server that presents it.
    options.extraTrustedPem = ip->cert;
    RpcClient client(Uri::Parse(Url("wss", server.Port())), ChargeTransactionPayment::Default(),
                     false, options);
    Poller poll(client);
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    const auto id = client.Request("system_health");
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
    EXPECT_TRUE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
}

TEST_F(SecureRpcClient, SystemTrustStoreIsTrusted) {
    // OpenSSL's default paths follow SSL_CERT_FILE: a certificate placed there is trusted
    // without being handed to the client.
    KvTest::TempDir dir;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the client looks for it.
    std::ofstream(dir / "ca.pem") << ip->cert;
    const char* before = std::getenv("SSL_CERT_FILE");
    // Copied because the pointer from getenv may no longer be valid once setenv changes the same
    // variable.
    const std::string kept = before ? before : "";
    ::setenv("SSL_CERT_FILE", (dir / "ca.pem").c_str(), 1);
    WsTestServer server(*ip);
    RpcClient client(Uri::Parse(Url("wss", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    // The outcome is kept and asserted only after the variable is restored. A fatal assertion here
    // would leave the function early and let the changed trust store affect later tests.
    const bool ended = poll.Until([&] {
        return poll.Find(RpcEvent::Kind::Connected) || poll.Find(RpcEvent::Kind::ConnectFailed);
    });
    // Tells an unset variable from one set to empty text: the first has to be removed again, the
    // second put back.
    if (before) {
        ::setenv("SSL_CERT_FILE", kept.c_str(), 1);
    } else {
        ::unsetenv("SSL_CERT_FILE");
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(poll.Find(RpcEvent::Kind::Connected));
}

TEST_F(SecureRpcClient, HostIsNamedToTheNode) {
    // A name goes out as the TLS server name and must be on the certificate; an address
    // literal is never sent as a server name. The Host header carries either with its port.
    struct Case {
        // An empty serverName stands for a handshake in which the client sent none, as expected
        // for the address literal.
        const char* host;
        const ChainTest::PemPair* pem;
        const char* serverName;
    };
    for (const Case& c : {Case{"localhost", name, "localhost"}, Case{"127.0.0.1", ip, ""}}) {
        SCOPED_TRACE(c.host);
        WsTestServer server(*c.pem);
        RpcClientOptions options;
        options.extraTrustedPem = c.pem->cert;
        const std::string port = std::to_string(server.Port());
        RpcClient client(Uri::Parse(std::string("wss://") + c.host + ":" + port + "/dot"),
                         ChargeTransactionPayment::Default(), false, options);
        Poller poll(client);
        client.Connect();
        // Waiting for either outcome ends the test quickly when the connection fails, and lets the
        // next assertion print the reason instead of timing out after 10 s.
        ASSERT_TRUE(poll.Until([&] {
            return poll.Find(RpcEvent::Kind::Connected) || poll.Find(RpcEvent::Kind::ConnectFailed);
        }));
        // The error is read only when the assertion fails. A ConnectFailed event must then be in
        // the list, since the wait above ended with one of the two.
        ASSERT_TRUE(poll.Find(RpcEvent::Kind::Connected))
            << poll.Find(RpcEvent::Kind::ConnectFailed)->error;
        EXPECT_EQ(server.SeenServerName(), c.serverName);
        EXPECT_EQ(server.SeenHost(), std::string(c.host) + ":" + port);
    }
}

TEST_F(SecureRpcClient, UntrustedOrWrongHostCertificateIsRefusedUnlessBypassed) {
    struct Case {
        const char* why;
        const ChainTest::PemPair* serverPem;
        std::string trusted;
        bool bypass;
        bool connects;
    };
    // Trust and host name are separate checks: the second row passes the first and fails the
    // second. Bypassing lifts both. In the last row, text that cannot be read as a certificate has
    // to fail the connection and not be passed over in silence.
    const Case cases[] = {
        {"not trusted", ip, "", false, false},
        {"trusted, but for another host", other, other->cert, false, false},
        {"not trusted, bypassed", ip, "", true, true},
        {"wrong host, bypassed", other, "", true, true},
        {"extra certificate that is no PEM", ip, "not a certificate", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WsTestServer server(*c.serverPem);
        RpcClientOptions options;
        options.extraTrustedPem = c.trusted;
        RpcClient client(Uri::Parse(Url("wss", server.Port())), ChargeTransactionPayment::Default(),
                         c.bypass, options);
        Poller poll(client);
        client.Connect();
        ASSERT_TRUE(poll.Until([&] {
            return poll.Find(RpcEvent::Kind::Connected) || poll.Find(RpcEvent::Kind::ConnectFailed);
        }));
        EXPECT_EQ(poll.Find(RpcEvent::Kind::Connected) != nullptr, c.connects);
        // The state of the client must agree with the event it reported, for the refused
        // connections as well as for the accepted ones.
        EXPECT_EQ(client.IsConnected(), c.connects);
        if (!c.connects) {
            // The error has to name the TLS stage, so that a certificate problem can be told from
            // an unreachable node.
            EXPECT_NE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.find("tls"),
                      std::string::npos);
            EXPECT_TRUE(poll.Traced("failed: tls"));
            // After a refused certificate a request must end as a failed reply, which shows that
            // the client does not go on with the unverified connection.
            const auto id = client.Request("system_health");
            ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
            EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
        }
    }
}
