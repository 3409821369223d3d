// The WebSocket JSON-RPC client against a loopback node stand-in (ws and wss).
#include "services/chain/rpc_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "chain/ws_test_server.h"

using namespace Services::Chain;
using ChainTest::MakeSelfSignedCertificate;
using ChainTest::WsTestServer;

namespace {

// Polls the client (as the main thread would each frame) until `done` or a 10 s guard.
class Poller {
public:
    explicit Poller(RpcClient& client) : client_(client) {
        client_.SetTraceSink([this](const TraceEvent& t) { traces.push_back(t); });
    }
    template <class Pred>
    bool Until(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& e : client_.Poll()) events.push_back(std::move(e));
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    const RpcEvent* Find(RpcEvent::Kind kind, std::uint64_t id = 0) const {
        for (const auto& e : events) {
            if (e.kind == kind && (kind != RpcEvent::Kind::Reply || e.id == id)) return &e;
        }
        return nullptr;
    }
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
    RpcClient& client_;
};

std::string Url(const char* scheme, unsigned short port) {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/dot";
}

unsigned short UnusedPort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

}  // namespace

TEST(UriParse, AcceptsWsAndWssAndRefusesTheRest) {
    struct Good {
        std::string_view text;
        const char* scheme;
        const char* host;
        std::uint16_t port;
        const char* target;
        const char* shown;  // ToString: the default port left out, the fragment dropped
    };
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
    const auto id = client.Request("system_health");
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    client.Close();  // no connection: nothing happens
    EXPECT_FALSE(client.IsConnected());
}

TEST(RpcClientTest, PlainWebSocketRequestsAreAnsweredById) {
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    client.Connect();  // a second call while connecting changes nothing
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(poll.Traced("Connected to ws://127.0.0.1:"));

    const auto health = client.Request("system_health");
    const auto hash = client.Request("chain_getBlockHash", nlohmann::json::array({0}));
    const auto notify = client.Request("test_notify");
    const auto unknown = client.Request("no_such_method");
    ASSERT_TRUE(poll.Until([&] {
        return poll.Find(RpcEvent::Kind::Reply, health) && poll.Find(RpcEvent::Kind::Reply, hash) &&
               poll.Find(RpcEvent::Kind::Reply, notify) &&
               poll.Find(RpcEvent::Kind::Reply, unknown);
    }));
    const RpcEvent* h = poll.Find(RpcEvent::Kind::Reply, health);
    ASSERT_TRUE(h->ok);
    EXPECT_EQ(h->result["peers"], 0);
    EXPECT_EQ(poll.Find(RpcEvent::Kind::Reply, hash)->result, "0x" + std::string(64, 'a'));
    EXPECT_TRUE(poll.Find(RpcEvent::Kind::Reply, notify)->ok);
    const RpcEvent* u = poll.Find(RpcEvent::Kind::Reply, unknown);
    EXPECT_FALSE(u->ok);
    EXPECT_NE(u->error.find("-32601"), std::string::npos);

    client.Close();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Disconnected));
    EXPECT_FALSE(client.IsConnected());
    // After a close the client can connect again.
    poll.events.clear();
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
    Poller refusedPoll(refused);
    refused.Connect();
    ASSERT_TRUE(refusedPoll.WaitFor(RpcEvent::Kind::ConnectFailed));
    for (const Poller* p : {&poll, &refusedPoll}) {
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
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::ConnectFailed));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.empty());
    EXPECT_TRUE(poll.Traced("failed"));
    const auto id = client.Request("system_health");
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Reply, id));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
}

TEST(RpcClientTest, DroppedConnectionFailsPendingRequests) {
    WsTestServer server;
    RpcClient client(Uri::Parse(Url("ws", server.Port())), ChargeTransactionPayment::Default(),
                     false);
    Poller poll(client);
    client.Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    const auto id = client.Request("test_close");
    ASSERT_TRUE(poll.Until([&] {
        return poll.Find(RpcEvent::Kind::Reply, id) && poll.Find(RpcEvent::Kind::Disconnected);
    }));
    EXPECT_FALSE(poll.Find(RpcEvent::Kind::Reply, id)->ok);
    EXPECT_FALSE(client.IsConnected());
}

TEST(RpcClientTest, DestroyingAConnectedClientDoesNotHang) {
    WsTestServer server;
    auto client = std::make_unique<RpcClient>(Uri::Parse(Url("ws", server.Port())),
                                              ChargeTransactionPayment::Default(), false);
    Poller poll(*client);
    client->Connect();
    ASSERT_TRUE(poll.WaitFor(RpcEvent::Kind::Connected));
    (void)client->Request("system_health");
    client.reset();
}

class SecureRpcClient : public ::testing::Test {
protected:
    // Certificates are made once per run: one for 127.0.0.1, one for another host name.
    static void SetUpTestSuite() {
        ipPem = MakeSelfSignedCertificate("IP:127.0.0.1");
        otherPem = MakeSelfSignedCertificate("DNS:elsewhere.test");
        ip = &*ipPem;
        other = &*otherPem;
    }
    static inline std::optional<ChainTest::PemPair> ipPem, otherPem;
    static inline const ChainTest::PemPair* ip = nullptr;
    static inline const ChainTest::PemPair* other = nullptr;
};

TEST_F(SecureRpcClient, TrustedCertificateForTheHostConnects) {
    WsTestServer server(*ip);
    RpcClientOptions options;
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

TEST_F(SecureRpcClient, UntrustedOrWrongHostCertificateIsRefusedUnlessBypassed) {
    struct Case {
        const char* why;
        const ChainTest::PemPair* serverPem;
        std::string trusted;
        bool bypass;
        bool connects;
    };
    const Case cases[] = {
        {"not trusted", ip, "", false, false},
        {"trusted, but for another host", other, other->cert, false, false},
        {"not trusted, bypassed", ip, "", true, true},
        {"wrong host, bypassed", other, "", true, true},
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
        EXPECT_EQ(client.IsConnected(), c.connects);
        if (!c.connects) {
            EXPECT_NE(poll.Find(RpcEvent::Kind::ConnectFailed)->error.find("tls"),
                      std::string::npos);
        }
    }
}
