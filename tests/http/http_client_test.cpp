/*
 * Exercises the HTTP client end to end over loopback sockets, from building a request to the text,
 * status and error left on its operation. Nearly every network test follows one path: start a
 * local server, hand a request to Send, let Drive run the client until the operation is done, then
 * check the result kind, status code, text and error. Cooperative servers cover plain traffic, raw
 * scripted ones control the exact bytes and timing, and TLS ones check certificate handling.
 * Operations are shared handles that stay readable after their client is gone, and several tests
 * depend on that.
 */
#include "services/http/http_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http/support/loopback.h"
#include "services/json/json.h"

namespace {

using Http::ResultKind;
using TestHttp::Drive;
using TestHttp::RawConnection;
using TestHttp::RawServer;

// Content-Type goes through SetHeader first, so it sits at index 0 and headers a test pushes later
// follow it on the wire.
Http::HttpRequest Post(std::string url, std::string body = "{}") {
    Http::HttpRequest r;
    r.url = std::move(url);
    r.method = Http::Method::Post;
    r.body = std::move(body);
    r.SetHeader("Content-Type", "application/json");
    return r;
}

// Builds a complete response as raw bytes. Content-Length comes from the real body size, so a body
// with broken JSON or bad UTF-8 is still a complete HTTP answer, and a failure then comes from its
// content and not from its framing.
std::string Answer(int status, std::string_view reason, std::string_view body,
                   std::string_view type = "application/json") {
    // The views are turned into std::string first because operator+ does not join a std::string
    // and a std::string_view.
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           std::string(body);
}

// ---- well-behaved server --------------------------------------------------------------------

class HttpClientTest : public ::testing::Test {
protected:
    // Routes are registered before Start(), so no request can reach the server while its handler
    // table is still being filled.
    void SetUp() override {
        auto& s = server_.Server();
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Sends the received request header back in a response header, so one round trip shows
            // both that it was sent and that response headers can be read.
            res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
            res.set_content(req.body, "application/json");
        });
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Post("/status", [](const httplib::Request& req, httplib::Response& res) {
            // The wanted status travels in the query: /status?code=404 answers 404 with the
            // message "status 404". The code must be numeric, because std::stoi throws on anything
            // else.
            res.status = std::stoi(req.get_param_value("code"));
            res.set_content(
                "{\"success\":false,\"message\":\"status " + req.get_param_value("code") + "\"}",
                "application/json");
        });
        server_.Start();
    }
    // Declared before client_, so it is destroyed after it: the client drops its connections while
    // the server object still exists.
    TestHttp::ServerThread<httplib::Server> server_;
    Http::HttpClient client_;
};

TEST_F(HttpClientTest, PostUploadsBodyAndDownloadsAnswer) {
    const std::string body = R"({"email_address":"a@b.c","gameplay":3})";
    auto op = client_.Send(Post(server_.Url("/echo"), body));
    // Send only starts the request. Until the client is driven, the operation has to report
    // InProgress.
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(op->Result(), ResultKind::InProgress);
    Drive(client_, *op);
    EXPECT_EQ(op->Result(), ResultKind::Success);
    EXPECT_EQ(op->ResponseCode(), 200);
    EXPECT_EQ(op->Text(), body);
    EXPECT_EQ(op->Error(), "");
    // The server wrote X-Seen-Type, so this lower-case lookup also checks that response header
    // names match without regard to case.
    EXPECT_EQ(op->ResponseHeader("x-seen-type"), "application/json");
    EXPECT_EQ(client_.InFlight(), 0u);
}

TEST_F(HttpClientTest, GetAndSeveralInFlightAtOnce) {
    // The vector owns the handles. Dropping the last handle to an operation releases its request,
    // so a discarded return value from Send would end that transfer.
    std::vector<std::shared_ptr<Http::HttpOperation>> ops;
    for (int i = 0; i < 4; ++i) {
        Http::HttpRequest get;
        get.url = server_.Url("/hello");
        get.method = Http::Method::Get;
        ops.push_back(client_.Send(get));
        ops.push_back(client_.Send(Post(server_.Url("/echo"), std::to_string(i))));
    }
    // All eight requests must count as in flight before the first Drive, which shows that Send
    // does not wait for an earlier one.
    EXPECT_EQ(client_.InFlight(), ops.size());
    for (auto& op : ops) Drive(client_, *op);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i]->Result(), ResultKind::Success);
        // GET and POST were pushed in pairs, so even indexes hold "hello" and odd ones the echoed
        // loop counter: index 5 is the POST of round 5 / 2 = 2 and must read "2". A mix-up between
        // concurrent transfers would show here.
        EXPECT_EQ(ops[i]->Text(), i % 2 == 0 ? "hello" : std::to_string(i / 2));
    }
}

TEST_F(HttpClientTest, ErrorStatusesAreProtocolErrorsWithTheirBody) {
    struct Case {
        int code;
        ResultKind kind;
    };
    // 299 and 400 sit at the edges of their ranges: a 2xx code is a success, a 4xx or 5xx code a
    // ProtocolError. Redirect codes are covered by the hostile cases.
    const Case cases[] = {{200, ResultKind::Success},       {201, ResultKind::Success},
                          {299, ResultKind::Success},       {400, ResultKind::ProtocolError},
                          {401, ResultKind::ProtocolError}, {404, ResultKind::ProtocolError},
                          {422, ResultKind::ProtocolError}, {500, ResultKind::ProtocolError},
                          {503, ResultKind::ProtocolError}};
    for (const auto& c : cases) {
        auto op = client_.Send(Post(server_.Url("/status?code=" + std::to_string(c.code))));
        Drive(client_, *op);
        EXPECT_EQ(op->Result(), c.kind) << c.code;
        EXPECT_EQ(op->ResponseCode(), c.code);
        // The body must stay readable for error statuses too, since it carries the server's own
        // message.
        EXPECT_EQ(op->Text(),
                  "{\"success\":false,\"message\":\"status " + std::to_string(c.code) + "\"}");
        if (c.kind == ResultKind::ProtocolError) {
            EXPECT_NE(op->Error().find(std::to_string(c.code)), std::string::npos) << op->Error();
        }
    }
}

TEST_F(HttpClientTest, ConnectionRefused) {
    auto op =
        client_.Send(Post("http://127.0.0.1:" + std::to_string(TestHttp::ClosedPort()) + "/"));
    Drive(client_, *op);
    EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
    // No status line ever arrived, so the code stays 0. That tells this apart from a
    // ConnectionError in the middle of an answer, which keeps the received status.
    EXPECT_EQ(op->ResponseCode(), 0);
    EXPECT_FALSE(op->Error().empty());
    EXPECT_EQ(op->Text(), "");
}

TEST(HttpClientRequests, InvalidRequestsFailAtOnceWithoutTraffic) {
    Http::HttpClient client;
    // Built by a lambda called on the spot, so the list can be const although it is filled step by
    // step.
    const std::vector<Http::HttpRequest> bad = [] {
        std::vector<Http::HttpRequest> v;
        // Written unchanged into a request, the line break would end the request line and turn "X:
        // y" into a header of its own.
        v.push_back(Post("http://127.0.0.1:1/\r\nX: y"));
        v.push_back(Post(""));
        auto injected = Post("http://127.0.0.1:1/");
        // Pushed straight into the vector, so it is Send that has to refuse the value and not
        // SetHeader. The same goes for the header name with a space below.
        injected.headers.push_back({"X-Note", "a\r\nEvil: yes"});
        v.push_back(injected);
        auto badName = Post("http://127.0.0.1:1/");
        badName.headers.push_back({"Bad Name", "v"});
        v.push_back(badName);
        v.push_back(Post("ftp://127.0.0.1:1/file"));
        v.push_back(Post("file:///etc/passwd"));
        return v;
    }();
    for (const auto& request : bad) {
        auto op = client.Send(request);
        Drive(client, *op);
        // A refused request still yields an operation, with the same result kind as a network
        // failure, so callers need only one error path.
        EXPECT_EQ(op->Result(), ResultKind::ConnectionError) << request.url;
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST(HttpRequest, SetHeaderReplacesInPlaceElseAppends) {
    Http::HttpRequest r;
    r.SetHeader("Content-Type", "text/plain");
    r.SetHeader("Authorization", "Bearer 1");
    // Differs from the first name only in case, so it has to overwrite slot 0. Two headers remain
    // and Authorization keeps slot 1.
    r.SetHeader("content-type", "application/json");
    ASSERT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(r.headers[0], (Http::Header{"Content-Type", "application/json"}));
    EXPECT_EQ(r.headers[1], (Http::Header{"Authorization", "Bearer 1"}));
}

// ---- what goes on the wire --------------------------------------------------------------------

TEST(HttpClientWire, HeadersInOrderBodyExactNoExpect) {
    RawServer server([](RawConnection& c) { c.Send(Answer(200, "OK", "{}")); });
    Http::HttpClient client;
    // One server and one client serve all three sizes. The explicit std::size_t gives the braced
    // list a single element type. Size 0 checks that an empty POST still announces
    // "Content-Length: 0".
    for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{5000}}) {
        auto request = Post(server.Url("/path?q=1"), std::string(size, 'x'));
        // The double space and the trailing space must arrive unchanged, since header values are
        // not to be trimmed or collapsed.
        request.headers.push_back({"Authorization", "Bearer  12 34 "});
        request.headers.push_back({"X-Empty", ""});
        auto op = client.Send(request);
        Drive(client, *op);
        ASSERT_EQ(op->Result(), ResultKind::Success);
        // The server is shared by the three rounds, so the last recorded request is the one of
        // this round.
        const std::string raw = server.Requests().back();
        EXPECT_EQ(TestHttp::RequestLineOf(raw), "POST /path?q=1 HTTP/1.1");
        EXPECT_EQ(TestHttp::BodyOf(raw), std::string(size, 'x'));
        const auto lines = TestHttp::HeaderLinesOf(raw);
        // Collects just the headers set by the test. The client adds others, such as
        // Content-Length, whose position is left open; only the relative order of these three is
        // compared.
        std::vector<std::string> ours;
        for (const auto& line : lines) {
            // An Expect header asks the server for an interim reply before the body is sent, and
            // this server goes straight to its final answer.
            EXPECT_FALSE(line.starts_with("Expect")) << line;
            EXPECT_FALSE(line.starts_with("Cookie")) << line;
            if (line.starts_with("Content-Type") || line.starts_with("Authorization") ||
                line.starts_with("X-Empty")) {
                ours.push_back(line);
            }
        }
        EXPECT_EQ(ours, (std::vector<std::string>{"Content-Type: application/json",
                                                  "Authorization: Bearer  12 34 ", "X-Empty:"}));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Length: " + std::to_string(size)),
                  lines.end());
    }
}

// ---- hostile servers ------------------------------------------------------------------------

struct HostileCase {
    // Shown through SCOPED_TRACE, so a failure inside the shared loop names its case.
    const char* name;
    RawServer::Script script;
    ResultKind kind;
    long code;             // expected status (0: none)
    // An empty string matches any error text, because find("") returns 0. It is used where the
    // wording is not pinned down.
    const char* errorHas;  // part of Error(), or ""
};

std::vector<HostileCase> HostileCases() {
    // 50000 bytes stay below the 65536-byte cap set by the test, so the body arrives whole and it
    // is the JSON reader that must cope with the depth. The script captures the string by value
    // because it runs after this function has returned.
    const std::string nested(50000, '[');
    return {
        {"endless body",
         [](RawConnection& c) {
             // Without Content-Length only the end of the connection marks the end of the body, so
             // the client has to count bytes as they arrive.
             c.Send("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n");
             // Four chunks make 65536 bytes, exactly the cap, so the fifth goes over it.
             const std::string chunk(16384, 'a');
             while (!c.Stopping() && c.Send(chunk)) {
             }
         },
         ResultKind::ConnectionError, 200, "larger than"},
        {"announced length over the cap",
         [](RawConnection& c) {
             // 5000000000 does not fit in 32 bits, so a narrow length would wrap. One byte is sent
             // before the stall: the error must say "larger than", which means the announced
             // length is judged without waiting for the body. A client that waited would report
             // "stalled".
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n{");
             c.StallUntilPeerCloses();
         },
         ResultKind::ConnectionError, 200, "larger than"},
        {"endless headers",
         [](RawConnection& c) {
             // The blank line that ends the headers never comes, so a limit on the body alone
             // would not stop this answer.
             c.Send("HTTP/1.1 200 OK\r\n");
             while (!c.Stopping() && c.Send("X-Filler: " + std::string(1000, 'b') + "\r\n")) {
             }
         },
         ResultKind::ConnectionError, 200, "larger than"},
        {"stall after the headers",
         [](RawConnection& c) {
             // 11 of the promised 100 bytes are sent. The status was already read, so the
             // operation keeps 200 although the transfer fails.
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"success\":");
             c.StallUntilPeerCloses();
         },
         ResultKind::ConnectionError, 200, "stalled"},
        {"stall before answering", [](RawConnection& c) { c.StallUntilPeerCloses(); },
         ResultKind::ConnectionError, 0, "stalled"},
        {"a byte now and then, each within the stall limit",
         [](RawConnection& c) {
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
             // The 50 ms gaps stay well under the 300 ms stall limit, so only the 1500 ms total
             // limit can end this. By then about 30 of the 1000 bytes have been sent.
             while (!c.Stopping() && c.Send("{"))
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
         },
         ResultKind::ConnectionError, 200, "timed out"},
        {"connection closed mid-body",
         [](RawConnection& c) {
             // 13 of 100 announced bytes arrive. A short body must be an error and not a success
             // with partial text.
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"success\":tr");
         },
         ResultKind::ConnectionError, 200, ""},
        {"closed without an answer", [](RawConnection&) {}, ResultKind::ConnectionError, 0, ""},
        {"not HTTP at all", [](RawConnection& c) { c.Send("SSH-2.0-OpenSSH_9.2\r\n\r\n"); },
         ResultKind::ConnectionError, 0, ""},
        {"HTML error page",
         [](RawConnection& c) {
             c.Send(Answer(502, "Bad Gateway", "<html><body><h1>502 Bad Gateway</h1></body></html>",
                           "text/html"));
         },
         ResultKind::ProtocolError, 502, "502 Bad Gateway"},
        {"redirect to another scheme",
         [](RawConnection& c) {
             // The redirect itself becomes the result: a ProtocolError with the 302 code and an
             // error text saying it was not followed.
             c.Send(
                 "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n"
                 "Connection: close\r\n\r\n");
         },
         ResultKind::ProtocolError, 302, "not followed"},
        {"redirect to https",
         [](RawConnection& c) {
             // A 307 asks for the same method and body at the new address, so following it would
             // send the POST a second time.
             c.Send(
                 "HTTP/1.1 307 Temporary Redirect\r\nLocation: https://127.0.0.1:1/x\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n");
         },
         ResultKind::ProtocolError, 307, "not followed"},
        {"truncated JSON in a complete answer",
         [](RawConnection& c) { c.Send(Answer(200, "OK", "{\"success\":tr")); },
         ResultKind::Success, 200, ""},
        {"wrong field types",
         [](RawConnection& c) { c.Send(Answer(200, "OK", R"({"success":"yes","message":42})")); },
         ResultKind::Success, 200, ""},
        {"deeply nested JSON", [nested](RawConnection& c) { c.Send(Answer(200, "OK", nested)); },
         ResultKind::Success, 200, ""},
        {"empty body", [](RawConnection& c) { c.Send(Answer(200, "OK", "")); }, ResultKind::Success,
         200, ""},
        {"body that is not UTF-8",
         [](RawConnection& c) { c.Send(Answer(200, "OK", "{\"message\":\"\xc3\x28\"}")); },
         ResultKind::DataProcessingError, 200, "UTF-8"},
        {"error page that is not UTF-8",
         [](RawConnection& c) { c.Send(Answer(500, "Oops", "\xff\xfe")); },
         ResultKind::ProtocolError, 500, "500 Oops"},
    };
}

// Target type for reading the hostile bodies. Its field types matter: "success":"yes" and
// "message":42 are valid JSON but do not fit a bool and a string.
struct Reply {
    bool success = false;
    std::string message;
    KV_JSON_FIELDS(success, message)
};

TEST(HttpClientHostile, EveryAnswerEndsAndNothingCrashes) {
    Http::ClientOptions options;
    options.maxResponseBytes = 64 * 1024;
    // The stall limit has to stay below the total limit, or the stalling cases would end as "timed
    // out" instead of "stalled".
    options.stallTimeout = std::chrono::milliseconds(300);
    options.totalTimeout = std::chrono::milliseconds(1500);
    for (auto& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        // A new server and client for each case keep the request count and the in-flight count
        // below free of earlier cases.
        RawServer server(c.script);
        Http::HttpClient client(options);
        auto op = client.Send(Post(server.Url("/emails/validate-email")));
        // Poll returns while the server holds the connection open; only the stall limit ends
        // the stalled ones.
        for (int i = 0; i < 5; ++i) client.Poll();
        Drive(client, *op);
        EXPECT_EQ(op->Result(), c.kind) << op->Error();
        EXPECT_EQ(op->ResponseCode(), c.code);
        EXPECT_NE(op->Error().find(c.errorHas), std::string::npos) << op->Error();
        // Holds for failed transfers too: text kept from an oversized answer may not exceed the
        // cap.
        EXPECT_LE(op->Text().size(), options.maxResponseBytes);
        if (op->Result() == ResultKind::Success ||
            op->Result() == ResultKind::DataProcessingError) {
            // Whatever the body holds, reading it is a clean data error or nothing.
            if (op->Text().empty()) {
                // Empty text gives an empty result without an exception, while unreadable text
                // throws. Every non-empty body in the table that gets this far is unreadable as a
                // Reply, so a case with a well-formed body would fail the check below.
                EXPECT_FALSE(Json::FromJson<Reply>(op->Text()));
            } else {
                EXPECT_THROW((void)Json::FromJson<Reply>(op->Text()), Json::JsonError);
            }
        }
        // Redirects are not followed: the server saw exactly one request.
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(client.InFlight(), 0u);
    }
}

// Out of the box every transfer has a deadline, one that leaves room for the connect limit.
TEST(HttpClientOptions, DefaultsBoundEveryTransfer) {
    const Http::ClientOptions defaults;
    EXPECT_GT(defaults.totalTimeout.count(), 0);
    EXPECT_GE(defaults.totalTimeout, defaults.connectTimeout);
    EXPECT_GT(defaults.stallTimeout.count(), 0);
}

TEST(HttpClientText, AnswerMustBeUtf8Text) {
    struct Case {
        std::string body;
        ResultKind kind;
    };
    // Static, so the captureless server script can use it as well as the loop. The client's part
    // is only to judge the encoding; the body is sent as text/plain.
    static const std::vector<Case> cases = {
        {"plain", ResultKind::Success},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", ResultKind::Success},
        {"\xef\xbb\xbf{}", ResultKind::Success},                // BOM
        {"\xc0\xaf", ResultKind::DataProcessingError},          // overlong
        {"\xe0\x80\xaf", ResultKind::DataProcessingError},      // overlong
        {"\xed\xa0\x80", ResultKind::DataProcessingError},      // surrogate
        {"\xf4\x90\x80\x80", ResultKind::DataProcessingError},  // above U+10FFFF
        {"abc\xe2\x82", ResultKind::DataProcessingError},       // cut short
        {"\x80", ResultKind::DataProcessingError},              // lone continuation
    };
    RawServer server([](RawConnection& c) {
        const std::string line = TestHttp::RequestLineOf(c.Request());
        // Takes the case number from the path. For "POST /3 HTTP/1.1" the first slash is the one
        // before 3, and std::stoul stops at the space, giving 3.
        const std::size_t index = std::stoul(line.substr(line.find('/') + 1));
        c.Send(Answer(200, "OK", cases.at(index).body, "text/plain"));
    });
    Http::HttpClient client;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto op = client.Send(Post(server.Url("/" + std::to_string(i))));
        Drive(client, *op);
        EXPECT_EQ(op->Result(), cases[i].kind) << i;
        // The text is kept byte for byte even when it is rejected, and a leading BOM is not
        // stripped.
        EXPECT_EQ(op->Text(), cases[i].body) << i;
    }
}

// ---- lifetime of requests -------------------------------------------------------------------

class StallingServerTest : public ::testing::Test {
protected:
    // Never answers, so requests stay in flight until the test ends them from the client side.
    RawServer server_{[](RawConnection& c) { c.StallUntilPeerCloses(); }};
};

TEST_F(StallingServerTest, CancelEndsTheTransfer) {
    Http::HttpClient client;
    auto op = client.Send(Post(server_.Url("/")));
    client.Poll();
    op->Cancel();
    // Cancel finishes the operation at once, with no further Poll needed.
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
    EXPECT_EQ(op->Error(), "request cancelled");
    EXPECT_EQ(client.InFlight(), 0u);
    op->Cancel();  // no-op once done
    client.Poll();
    // Neither the second Cancel nor the Poll may replace the first outcome.
    EXPECT_EQ(op->Error(), "request cancelled");
}

TEST_F(StallingServerTest, DroppingTheOperationReleasesTheRequest) {
    Http::HttpClient client;
    {
        auto op = client.Send(Post(server_.Url("/")));
        client.Poll();
        EXPECT_EQ(client.InFlight(), 1u);
    }
    // op was the last handle. Its destruction alone must take the request out of the client,
    // before any Poll.
    EXPECT_EQ(client.InFlight(), 0u);
    // The client has to carry on after a request vanished between two polls.
    client.Poll();
}

TEST_F(StallingServerTest, ClientDestroyedWithRequestsInFlight) {
    std::vector<std::shared_ptr<Http::HttpOperation>> ops;
    {
        Http::HttpClient client;
        for (int i = 0; i < 3; ++i) ops.push_back(client.Send(Post(server_.Url("/"))));
        client.Poll();
    }
    // The destroyed client must have completed its operations, since nothing is left to drive
    // them. A caller still holding a handle would otherwise see InProgress for ever.
    for (auto& op : ops) {
        EXPECT_TRUE(op->IsDone());
        EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
        EXPECT_EQ(op->Error(), "client shut down");
        op->Cancel();  // the client is gone: harmless
    }
}

#ifndef NDEBUG
// The client is a main-thread object with no lock: a debug build stops a call made from
// another thread instead of letting it race with the frame's Poll.
TEST_F(StallingServerTest, UseFromAnotherThreadStopsADebugBuild) {
    // This style starts the test binary afresh for the child process, instead of continuing from a
    // bare fork while other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        // Takes both client and operation so one table covers calls on either; each entry ignores
        // what it does not need.
        std::function<void(Http::HttpClient&, std::shared_ptr<Http::HttpOperation>&)> call;
    };
    const Case cases[] = {
        {"Send", [&](Http::HttpClient& c, auto&) { (void)c.Send(Post(server_.Url("/"))); }},
        {"Poll", [](Http::HttpClient& c, auto&) { c.Poll(); }},
        {"InFlight", [](Http::HttpClient& c, auto&) { (void)c.InFlight(); }},
        {"Cancel", [](Http::HttpClient&, auto& op) { op->Cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client is created inside the statement, so it belongs to the child's main thread and
        // the new thread is the wrong one. The process must die with a message matching the
        // pattern; if the call returned, join would finish and the check would fail.
        EXPECT_DEATH(
            {
                Http::HttpClient client;
                auto op = client.Send(Post(server_.Url("/")));
                client.Poll();
                std::thread([&] { c.call(client, op); }).join();
            },
            "off the thread that made it");
    }
}
#endif

// ---- TLS ----------------------------------------------------------------------------------

class HttpsTest : public ::testing::Test {
protected:
    // One set of certificates serves the whole suite, and the tests only read it.
    static void SetUpTestSuite() { pki_ = std::make_unique<TestHttp::TestPki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    // Runs one POST against a TLS server with the given trust bundle, certificate and host name.
    // The operation is finished before the return, so destroying the client does not overwrite its
    // result with "client shut down".
    static std::shared_ptr<Http::HttpOperation> Fetch(const std::string& caBundle,
                                                      const std::string& cert,
                                                      const std::string& key,
                                                      const std::string& host) {
        TestHttp::ServerThread<httplib::SSLServer> server(cert.c_str(), key.c_str());
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function returns one.
        EXPECT_TRUE(server.Server().is_valid());
        server.Server().Post("/feedbacks", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"success":true,"message":"ok"})", "application/json");
        });
        server.Start();
        Http::ClientOptions options;
        options.caBundlePath = caBundle;
        Http::HttpClient client(options);
        auto op = client.Send(Post(server.Url("/feedbacks", host)));
        Drive(client, *op);
        return op;
    }

    static inline std::unique_ptr<TestHttp::TestPki> pki_;
};

TEST_F(HttpsTest, TrustedCaIsAccepted) {
    // The same certificate must be accepted for the IP address and for the DNS name.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto op = Fetch(pki_->caCert, pki_->serverCert, pki_->serverKey, host);
        EXPECT_EQ(op->Result(), ResultKind::Success) << host << ": " << op->Error();
        EXPECT_EQ(op->Text(), R"({"success":true,"message":"ok"})");
    }
}

TEST_F(HttpsTest, UnknownCaIsRefused) {
    auto op = Fetch(pki_->otherCaCert, pki_->serverCert, pki_->serverKey, "127.0.0.1");
    EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
    // The refusal comes during the handshake, before any HTTP answer, hence code 0 and no text.
    EXPECT_EQ(op->ResponseCode(), 0);
    EXPECT_EQ(op->Text(), "");
}

TEST_F(HttpsTest, WrongHostNameIsRefused) {
    // Same trust bundle as in the accepted case; only the server's certificate and key differ.
    auto op = Fetch(pki_->caCert, pki_->wrongHostCert, pki_->wrongHostKey, "127.0.0.1");
    EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
    EXPECT_EQ(op->ResponseCode(), 0);
}

TEST_F(HttpsTest, SystemStoreDoesNotTrustTheTestCa) {
    // An empty path leaves the client with the system's trust store. The certificate and host are
    // ones accepted above with the test CA, so only the store can make the difference.
    auto op = Fetch("", pki_->serverCert, pki_->serverKey, "localhost");
    EXPECT_EQ(op->Result(), ResultKind::ConnectionError);
}

// ---- base URLs ----------------------------------------------------------------------------

TEST(BaseUrl, HttpsEverywhereHttpOnlyOnLoopback) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://api.example.com", true},
        {"https://api.example.com:8443/v1", true},
        {"HTTPS://api.example.com", true},
        {"http://127.0.0.1:8085", true},
        {"http://localhost:8085", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8085", true},
        {"http://api.example.com", false},
        {"http://127.0.0.2", false},
        {"http://127.0.0.1.example.com", false},
        {"http://localhost.example.com", false},
        {"http://0.0.0.0:8085", false},
        {"ftp://127.0.0.1", false},
        {"wss://api.example.com", false},
        {"https://user:pw@api.example.com", false},
        {"https://api.example.com/?a=1", false},
        {"https://api.example.com/#top", false},
        {"https://", false},
        {"https://api.example.com/ x", false},
        {"api.example.com", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Http::IsAcceptableBaseUrl(c.url), c.ok) << c.url;
}

TEST(ResultKinds, Names) {
    // Each name is spelled exactly like its enumerator.
    EXPECT_EQ(Http::ResultKindName(ResultKind::ConnectionError), "ConnectionError");
    EXPECT_EQ(Http::ResultKindName(ResultKind::ProtocolError), "ProtocolError");
    EXPECT_EQ(Http::ResultKindName(ResultKind::DataProcessingError), "DataProcessingError");
    EXPECT_EQ(Http::ResultKindName(ResultKind::Success), "Success");
    EXPECT_EQ(Http::ResultKindName(ResultKind::InProgress), "InProgress");
}

}  // namespace
