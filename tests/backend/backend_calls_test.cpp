// The six backend service components against a loopback server: what each routine logs and
// calls back for every kind of answer, and what it puts on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/backend_fixture.h"
#include "game/backend/backend_services.h"

namespace {

using namespace Assets::Scripts;
using BackendTest::BackendWorld;
using BackendTest::ServerAnswer;

using MakeRoutine = std::function<Engine::Routine(BackendWorld&, BackendCallback)>;

// One row of a service's table. Both lists are compared in full, so an empty list states that
// nothing was logged or that the callback was never called.
struct Case {
    const char* name;
    ServerAnswer answer;
    std::vector<std::string> lines;      // every console line, in order
    std::vector<std::string> callbacks;  // "true|message" per callback call ('*' as in lines)
};

// Plays each case in a new world, so console lines, components and received requests never carry
// over from one case to the next.
void RunCases(const MakeRoutine& make, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackendWorld world;
        // Must come before Run: it sets both the server's answer and the base URLs the request
        // goes to.
        world.Answer(c.answer);
        std::vector<std::string> calls;
        // Records each call as one string, such as "false|Taken", so a missing call, a second call
        // or a wrong flag all show up in the same list comparison.
        world.Run(make(world, [&calls](bool ok, const std::string& message) {
            calls.push_back(std::string(ok ? "true" : "false") + "|" + message);
        }));
        BackendTest::ExpectLines(BackendTest::Lines(world.engine.console()), c.lines);
        BackendTest::ExpectLines(calls, c.callbacks);
    }
}

// Status 0 makes BackendWorld::Answer point the base URLs at a closed port, so the client gets a
// connection error and no HTTP status.
const ServerAnswer kRefused{0, ""};
// A malformed answer throws inside the call's routine, which the routine layer reports.
#define KV_ROUTINE_FAILED "[error] A routine step of BackendTest::Caller on \"Caller\" failed: "
// The prefix is a macro because adjacent string literals are joined at compile time, which a const
// char* variable would not allow. It names Caller and not the service component, since
// BackendWorld::Run starts the routine on the caller.
const char* kEmptyAnswer = KV_ROUTINE_FAILED "the backend's answer is empty";

TEST(BackendCalls, ValidateEmailReportsToItsCallbackOnly) {
    MakeRoutine make = [](BackendWorld& w, BackendCallback cb) {
        // The component is added to the caller's object, but the routine it returns is started on
        // the Caller component by RunCases.
        return w.caller->gameObject().AddComponent<ValidateEmail>().ValidateEmailAddress(
            ValidateEmailRequestBody{"a@b.c"}, cb);
    };
    // This service writes no console line of its own, so the only lines expected are the routine
    // layer's errors. Any HTTP error status wins over the body: the 404 case carries success true
    // and still reports false. A missing success key reads as false. With an empty or malformed
    // body the routine ends by exception, so the callback is not called at all and a user of this
    // service must not rely on it alone.
    RunCases(
        make,
        {
            {"success true", {200, R"({"success":true,"message":"Valid"})"}, {}, {"true|Valid"}},
            {"success false with status 200",
             {200, R"({"success":false,"message":"Taken"})"},
             {},
             {"false|Taken"}},
            {"no success key", {200, R"({"message":"?"})"}, {}, {"false|?"}},
            {"HTTP 404",
             {404, R"({"success":true,"message":"x"})"},
             {},
             {"false|Email validation failed: HTTP/1.1 404 Not Found"}},
            {"HTTP 500",
             {500, "oops"},
             {},
             {"false|Email validation failed: HTTP/1.1 500 Internal Server Error"}},
            {"connection refused", kRefused, {}, {"false|Email validation failed: *"}},
            {"empty body", {200, ""}, {kEmptyAnswer}, {}},
            {"non-JSON body", {200, "<html>ok</html>"}, {"[error] *"}, {}},
        });
}

TEST(BackendCalls, EmailVerificationLogsOnly) {
    // The callback is left unused because this service takes none, which is why every callback
    // list in this table is empty.
    MakeRoutine make = [](BackendWorld& w, BackendCallback) {
        EVerifyRequestBody body{"a@b.c", "en", "5Grw", "Keepvale"};
        return w.caller->gameObject().AddComponent<EVerifyAPI>().EmailVerificationAddress(body);
    };
    // The payload is logged before the request is sent, so this line comes first in every case,
    // even when the connection is refused. The key order is part of the comparison.
    const std::string payload =
        R"([info] Sending JSON Payload: {"email_address":"a@b.c","language":"en",)"
        R"("wallet_address":"5Grw","game_name":"Keepvale"})";
    // An answer with success false adds no line here, unlike the code check and the wallet call,
    // which log it as an error. The body [1,2] is well-formed JSON of the wrong kind, so its error
    // text is known exactly; the other services send text that fails in the parser or match only
    // the error prefix.
    RunCases(
        make,
        {
            {"success true (wallet_address anywhere in data)",
             {200, R"({"data":{"game_name":"g","wallet_address":"5Xyz"},"success":true})"},
             {payload, "[info] Wallet address added successfully: 5Xyz"},
             {}},
            {"success false", {200, R"({"success":false,"data":{}})"}, {payload}, {}},
            {"HTTP 400", {400, "{}"}, {payload, "[error] Error: HTTP/1.1 400 Bad Request"}, {}},
            {"HTTP 503",
             {503, "{}"},
             {payload, "[error] Error: HTTP/1.1 503 Service Unavailable"},
             {}},
            {"connection refused", kRefused, {payload, "[error] Error: *"}, {}},
            {"empty body", {200, ""}, {payload, kEmptyAnswer}, {}},
            {"non-JSON body",
             {200, "[1,2]"},
             {payload, KV_ROUTINE_FAILED "JSON text is not an object"},
             {}},
        });
}

TEST(BackendCalls, EmailVerificationCodeLogsOnly) {
    MakeRoutine make = [](BackendWorld& w, BackendCallback) {
        VerifyECodeRequestBody body{"a@b.c", "signup", "Keepvale", "5Grw"};
        // The code with its blanks does not appear in the logged payload. It travels in the
        // Authorization header, which RequestsOnTheWire checks.
        return w.caller->gameObject().AddComponent<VerifyECode>().EmailVerificationCodeAddress(
            " 123456 ", body);
    };
    const std::string payload =
        R"([info] Sending JSON Payload: {"email_address":"a@b.c","category":"signup",)"
        R"("game_name":"Keepvale","wallet_address":"5Grw"})";
    // On success only the wallet address is logged, but a refusal logs the answer's full text at
    // error level, including fields the service does not otherwise use, such as "error" here.
    RunCases(
        make,
        {
            {"success true",
             {200, R"({"success":true,"data":{"wallet_address":"5Grw"}})"},
             {payload, "[info] Email Verify successful: 5Grw"},
             {}},
            {"success false logs the whole answer",
             {200, R"({"success":false,"data":{"wallet_address":"x"},"error":"bad code"})"},
             {payload,
              R"([error] Failed: {"success":false,"data":{"wallet_address":"x"},"error":"bad code"})"},
             {}},
            {"HTTP 401", {401, "{}"}, {payload, "[error] Error: HTTP/1.1 401 Unauthorized"}, {}},
            {"HTTP 500",
             {500, "{}"},
             {payload, "[error] Error: HTTP/1.1 500 Internal Server Error"},
             {}},
            {"connection refused", kRefused, {payload, "[error] Error: *"}, {}},
            {"empty body", {200, ""}, {payload, kEmptyAnswer}, {}},
            {"non-JSON body", {200, "Bad Gateway"}, {payload, "[error] *"}, {}},
        });
}

TEST(BackendCalls, RegisterEmailLogsOnly) {
    MakeRoutine make = [](BackendWorld& w, BackendCallback) {
        RegisterEmailRequestBody body{"a@b.c", "5Grw", "Keepvale"};
        return w.caller->gameObject().AddComponent<RegisterEmail>().RegisterEmailAddress(body);
    };
    // This prefix differs from the "Sending JSON Payload: " of the other services, so a search of
    // the console for that text misses this call.
    const std::string payload =
        R"([info] Sending JSON Register Email Payload: {"email_address":"a@b.c",)"
        R"("wallet_address":"5Grw","game_name":"Keepvale"})";
    // The same string is sent as the answer and expected in the log, so the answer must be logged
    // as received and not rebuilt from parsed fields.
    const std::string ok = R"({"success":true,"data":{"wallet_address":"5Grw"}})";
    // Success logs the whole answer, while success false leaves only the payload line. HTTP and
    // connection errors are logged at error level.
    RunCases(
        make,
        {
            {"success true logs the whole answer",
             {200, ok},
             {payload, "[info] Register request response: " + ok},
             {}},
            {"success false", {200, R"({"success":false})"}, {payload}, {}},
            {"HTTP 409", {409, "{}"}, {payload, "[error] Error: HTTP/1.1 409 Conflict"}, {}},
            {"HTTP 502", {502, "{}"}, {payload, "[error] Error: HTTP/1.1 502 Bad Gateway"}, {}},
            {"connection refused", kRefused, {payload, "[error] Error: *"}, {}},
            {"empty body", {200, ""}, {payload, kEmptyAnswer}, {}},
            {"non-JSON body", {200, "<html/>"}, {payload, "[error] *"}, {}},
        });
}

TEST(BackendCalls, FeedbackCallsBackThenLogs) {
    MakeRoutine make = [](BackendWorld& w, BackendCallback cb) {
        FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody body{
            "5Grw", "Keepvale: Tower Defense", 4, 2, "fun"};
        return w.caller->gameObject().AddComponent<FeedbackAPIService>().AddFeedbackAddress(body,
                                                                                            cb);
    };
    // The key "visual_apperance" is spelled this way in the request itself. The whole payload is
    // compared, so correcting the spelling in the service would change what the server receives
    // and fail here.
    const std::string payload =
        R"([info] Sending JSON Payload: {"wallet_address":"5Grw",)"
        R"("game_name":"Keepvale: Tower Defense","gameplay":4,"visual_apperance":2,)"
        R"("feedback":"fun"})";
    const std::string yes = R"({"success":true,"message":"Thanks"})";
    const std::string no = R"({"success":false,"message":"Nope"})";
    // A readable answer gives the callback its message and logs the full text, whatever success
    // says. HTTP errors are logged at info level with the status line, while the callback gets
    // only the kind of failure: ProtocolError when a status came back, ConnectionError when none
    // did. The body of an error status is ignored, as the 400 and 500 cases send success true.
    // Unreadable answers produce no "Response Text" line and no callback.
    RunCases(
        make,
        {
            {"success true",
             {200, yes},
             {payload, "[info] Response Text: " + yes},
             {"true|Thanks"}},
            {"success false", {200, no}, {payload, "[info] Response Text: " + no}, {"false|Nope"}},
            {"HTTP 400",
             {400, yes},
             {payload, "[info] Error: HTTP/1.1 400 Bad Request"},
             {"false|Cannot Send Feedback: ProtocolError"}},
            {"HTTP 500",
             {500, yes},
             {payload, "[info] Error: HTTP/1.1 500 Internal Server Error"},
             {"false|Cannot Send Feedback: ProtocolError"}},
            {"connection refused",
             kRefused,
             {payload, "[info] Error: *"},
             {"false|Cannot Send Feedback: ConnectionError"}},
            {"empty body", {200, ""}, {payload, kEmptyAnswer}, {}},
            {"non-JSON body", {200, "thanks!"}, {payload, "[error] *"}, {}},
        });
}

TEST(BackendCalls, WalletAddressLogsOnly) {
    MakeRoutine make = [](BackendWorld& w, BackendCallback) {
        WalletRequestBody body{"5Grw", "game", "Keepvale"};
        return w.caller->gameObject().AddComponent<ApiService>().AddWalletAddress(body);
    };
    const std::string payload =
        R"([info] Sending JSON Payload: {"wallet_address":"5Grw","category":"game",)"
        R"("game_name":"Keepvale"})";
    const std::string no = R"({"success":false,"data":{"wallet_address":"5Grw"}})";
    // A refusal is logged at error level but an HTTP or connection error at info level, the
    // reverse of what the severity might suggest, so a filter on errors alone misses failed
    // requests. The body true is valid JSON but no object, and it ends in an error too.
    RunCases(make,
             {
                 {"success true",
                  {200, R"({"success":true,"data":{"category":"c","wallet_address":"5G"}})"},
                  {payload, "[info] Wallet address added successfully: 5G"},
                  {}},
                 {"success false",
                  {200, no},
                  {payload, "[error] Failed to add wallet address: " + no},
                  {}},
                 {"HTTP 403", {403, "{}"}, {payload, "[info] Error: HTTP/1.1 403 Forbidden"}, {}},
                 {"HTTP 500",
                  {500, "{}"},
                  {payload, "[info] Error: HTTP/1.1 500 Internal Server Error"},
                  {}},
                 {"connection refused", kRefused, {payload, "[info] Error: *"}, {}},
                 {"empty body", {200, ""}, {payload, kEmptyAnswer}, {}},
                 {"non-JSON body", {200, "true"}, {payload, "[error] *"}, {}},
             });
}

// What each component puts on the wire: path, body and our headers in order.
TEST(BackendCalls, RequestsOnTheWire) {
    // One service call and the exact request it must produce. The headers list holds only those
    // the service sets itself, in the order sent.
    struct Wire {
        const char* name;
        std::function<Engine::Routine(Engine::SceneObject&)> make;
        std::string path;
        std::string body;
        std::vector<std::string> headers;
    };
    const std::string json = "Content-Type: application/json";
    const std::vector<Wire> wires = {
        {"validate e-mail",
         [](Engine::SceneObject& o) {
             return o.AddComponent<ValidateEmail>().ValidateEmailAddress(
                 ValidateEmailRequestBody{"a@b.c"}, nullptr);
         },
         "/emails/validate-email",
         R"({"email_address":"a@b.c"})",
         {json}},
        {"code mail",
         [](Engine::SceneObject& o) {
             return o.AddComponent<EVerifyAPI>().EmailVerificationAddress(
                 EVerifyRequestBody{"a@b.c", "en", "5G", "K"});
         },
         "/auth/verification-code",
         R"({"email_address":"a@b.c","language":"en","wallet_address":"5G","game_name":"K"})",
         {json}},
        {"code check keeps the code's blanks",
         [](Engine::SceneObject& o) {
             // The expected header has three blanks after Bearer: one separator and the two that
             // lead the code. The trailing blank is kept as well.
             return o.AddComponent<VerifyECode>().EmailVerificationCodeAddress(
                 "  12 34 ", VerifyECodeRequestBody{"a@b.c", "c", "K", "5G"});
         },
         "/auth/authenticate",
         R"({"email_address":"a@b.c","category":"c","game_name":"K","wallet_address":"5G"})",
         {json, "Authorization: Bearer   12 34 "}},
        {"code check without a body",
         [](Engine::SceneObject& o) {
             // Without a body the request is still a POST with the JSON content type and the
             // authorization, only with nothing after the headers.
             return o.AddComponent<VerifyECode>().EmailVerificationCodeAddress("1", std::nullopt);
         },
         "/auth/authenticate",
         "",
         {json, "Authorization: Bearer 1"}},
        {"register",
         [](Engine::SceneObject& o) {
             return o.AddComponent<RegisterEmail>().RegisterEmailAddress(
                 RegisterEmailRequestBody{"a@b.c", "5G", "K"});
         },
         "/emails/register",
         R"({"email_address":"a@b.c","wallet_address":"5G","game_name":"K"})",
         {json}},
        {"feedback",
         [](Engine::SceneObject& o) {
             return o.AddComponent<FeedbackAPIService>().AddFeedbackAddress(
                 FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody{"5G", "K", 3, 5,
                                                                               "é \"q\""},
                 nullptr);
         },
         "/feedbacks",
         R"({"wallet_address":"5G","game_name":"K","gameplay":3,"visual_apperance":5,)"
         R"("feedback":"é \"q\""})",
         {json}},
        {"wallet address",
         [](Engine::SceneObject& o) {
             return o.AddComponent<ApiService>().AddWalletAddress(
                 WalletRequestBody{"5G", "c", "K"});
         },
         "/auth/addWalletAddress",
         R"({"wallet_address":"5G","category":"c","game_name":"K"})",
         {json}},
    };
    for (const auto& w : wires) {
        SCOPED_TRACE(w.name);
        // A raw server keeps the request as it was sent. An HTTP parser strips blanks around
        // header values, which would hide the ones in the code check. The answer's Content-Length
        // of 16 is the exact size of {"success":true} and must be changed along with it.
        TestHttp::RawServer server([](TestHttp::RawConnection& conn) {
            conn.Send(
                "HTTP/1.1 200 OK\r\nContent-Length: 16\r\nConnection: close\r\n\r\n"
                R"({"success":true})");
        });
        BackendWorld world;
        const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
        // All three base URLs point at the raw server, so the world's own server gets nothing and
        // only the path is judged; which base each call uses is left to EachCallUsesItsBaseUrl.
        Game::Platform::SetBackendUrls(world.engine, {base, base, base});
        world.Run(w.make(world.caller->gameObject()));
        const auto requests = server.Requests();
        // Exactly one request means no retry. It also guards the uses of requests[0] below.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(TestHttp::RequestLineOf(requests[0]), "POST " + w.path + " HTTP/1.1");
        EXPECT_EQ(TestHttp::BodyOf(requests[0]), w.body);
        std::vector<std::string> ours;
        for (const auto& line : TestHttp::HeaderLinesOf(requests[0])) {
            // Headers the HTTP client adds by itself are skipped. Cookie lines are collected
            // although no case expects one, so a request that carries a cookie fails the
            // comparison. The match is case-sensitive and so fixes the spelling of the names.
            if (line.starts_with("Content-Type:") || line.starts_with("Authorization:") ||
                line.starts_with("Cookie")) {
                ours.push_back(line);
            }
        }
        EXPECT_EQ(ours, w.headers);
    }
}

// Each call goes to its own base URL: main API, staging product page, product page.
TEST(BackendCalls, EachCallUsesItsBaseUrl) {
    BackendWorld world;
    world.Answer({200, R"({"success":true})"});
    const std::string root = "http://127.0.0.1:" + std::to_string(world.server.Port());
    // Must follow Answer, which sets all three URLs to the bare server address. The last base ends
    // in a slash and the others do not; the paths below show a single slash at the join either
    // way.
    Game::Platform::SetBackendUrls(world.engine, {root + "/api", root + "/staging", root + "/pp/"});
    Engine::SceneObject& o = world.caller->gameObject();
    // Each Run waits for its routine to end before the next starts, so the received paths come in
    // the order of these calls.
    world.Run(o.AddComponent<ValidateEmail>().ValidateEmailAddress(std::nullopt, nullptr));
    world.Run(o.AddComponent<EVerifyAPI>().EmailVerificationAddress(std::nullopt));
    world.Run(o.AddComponent<VerifyECode>().EmailVerificationCodeAddress("1", std::nullopt));
    world.Run(o.AddComponent<RegisterEmail>().RegisterEmailAddress(std::nullopt));
    world.Run(o.AddComponent<FeedbackAPIService>().AddFeedbackAddress(std::nullopt, nullptr));
    world.Run(o.AddComponent<ApiService>().AddWalletAddress(std::nullopt));
    std::vector<std::string> paths;
    for (const auto& r : world.Requests()) paths.push_back(r.path);
    // Validation, registration and feedback use the first base, the two verification calls the
    // second, and the wallet call the third.
    EXPECT_EQ(paths, (std::vector<std::string>{"/api/emails/validate-email",
                                               "/staging/auth/verification-code",
                                               "/staging/auth/authenticate", "/api/emails/register",
                                               "/api/feedbacks", "/pp/auth/addWalletAddress"}));
    // A call without a body sends an empty body, and its payload line is the prefix alone.
    EXPECT_TRUE(world.engine.console().Contains("Sending JSON Register Email Payload: "));
}

// A routine stopped while it waits cancels its request: no callback, no outcome line.
TEST(BackendCalls, StoppedWhileWaitingDoesNothingMore) {
    BackendWorld world;
    world.Answer({200, R"({"success":true,"message":"late"})"});
    bool called = false;
    Engine::RoutineHandle h = world.caller->StartRoutine(
        world.caller->gameObject().AddComponent<FeedbackAPIService>().AddFeedbackAddress(
            FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody{},
            [&](bool, const std::string&) { called = true; }));
    // No frame has run yet, but the payload line counted at the end is already logged:
    // StartRoutine runs the routine up to its first wait.
    world.caller->StopRoutine(h);
    // At least 60 ms of real time pass, enough for an answer over loopback to arrive and wrongly
    // reach the callback if the request were still alive.
    for (int i = 0; i < 30; ++i) {
        world.engine.Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(called);
    EXPECT_EQ(BackendTest::Lines(world.engine.console()).size(), 1u);  // the payload line
}

}  // namespace
