// Each of the six backend calls against a loopback server: what goes on the wire, and how
// every kind of answer is judged (failure branch, answer read, or a data error).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/backend/records.h"
#include "http/support/loopback.h"

namespace {

using namespace Assets::Scripts;
using TestHttp::RawConnection;
using TestHttp::RawServer;

// Content-Length is counted from the body, so even the truncated JSON and empty-body cases are
// complete HTTP messages: they arrive intact and break only at the parse step.
std::string HttpAnswer(int status, std::string_view body, std::string_view extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\n" +
           std::string(extra) + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// The two flat answers print success and message; the expected strings in the tables are written
// in exactly this format.
std::string Describe(const ValidateEmailResponse& a) {
    return std::string("answer ") + (a.success ? "true" : "false") + " message=" + a.message;
}
std::string Describe(const FeedbackResponse& a) {
    return std::string("answer ") + (a.success ? "true" : "false") + " message=" + a.message;
}
// Takes any CommonResult whose data has a wallet_address. The wallet is printed whatever success
// says, so a refused answer that still carries data shows as "answer false wallet=5Grw".
template <class T>
std::string Describe(const CommonResult<T>& a) {
    return std::string("answer ") + (a.success ? "true" : "false") +
           " wallet=" + a.data.wallet_address;
}

// The decision every backend routine takes on completion.
template <class Answer>
std::string Judge(const Http::HttpOperation& op) {
    // The failure check has to come first: ReadAnswer throws std::logic_error for an operation
    // that ended in a protocol error. An HTTP 400 whose body says success true therefore gives
    // "failed ProtocolError", not "answer true".
    if (IsFailedCall(op)) return "failed " + std::string(Http::ResultKindName(op.Result()));
    try {
        // The Answer type selects the Describe overload. Only a JsonError becomes "raises";
        // success false is an ordinary answer and comes back as "answer false".
        return Describe(ReadAnswer<Answer>(op));
    } catch (const Json::JsonError&) {
        return "raises";
    }
}

// One backend call as the table runner needs it. The request is built by a function because the
// base URL is known only after each case has its own server and port.
struct Call {
    std::function<Http::HttpRequest(const BackendUrls&)> build;
    std::function<std::string(const Http::HttpOperation&)> judge;
    std::string path;
    std::vector<std::string> headers;  // ours, in order
    // Compared byte for byte with what was received, so key order and the lack of spaces count.
    std::string body;
};

// One row of a table: name labels failures through SCOPED_TRACE, and expected is the text that
// Judge returns.
struct Case {
    const char* name;
    std::string answer;  // raw HTTP answer; empty: nothing listens (connection refused)
    std::string expected;
};

// Sends the call once per case, with a new server and client each time so that no connection or
// recorded request carries over to the next row.
void RunTable(const Call& call, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler captures its own copy of the text and does not depend on the table row.
        const std::string answer = c.answer;
        RawServer server([answer](RawConnection& conn) { conn.Send(answer); });
        // An empty answer sends the client to a closed port instead of the server. That differs
        // from HttpAnswer(200, ""), which is a full set of headers with no body after them.
        const std::string base = c.answer.empty()
                                     ? "http://127.0.0.1:" + std::to_string(TestHttp::ClosedPort())
                                     : "http://127.0.0.1:" + std::to_string(server.Port());
        // All three bases are the same here, so this table proves the path but not which base a
        // call uses; the URL tests in records_test.cpp tell the bases apart.
        BackendUrls urls{base, base, base};
        Http::HttpClient client;
        auto op = client.Send(call.build(urls));
        // The operation has to be driven to its end before it is judged, since the verdict starts
        // from its result kind.
        TestHttp::Drive(client, *op);
        EXPECT_EQ(call.judge(*op), c.expected);
        // With the connection refused, nothing reached the server and there is no request to
        // inspect.
        if (c.answer.empty()) continue;
        const auto requests = server.Requests();
        // Exactly one request may arrive, so a silent retry fails here. ASSERT also guards
        // requests[0]; it leaves RunTable at once, skipping the remaining rows.
        ASSERT_EQ(requests.size(), 1u);
        const std::string& raw = requests[0];
        EXPECT_EQ(TestHttp::RequestLineOf(raw), "POST " + call.path + " HTTP/1.1");
        EXPECT_EQ(TestHttp::BodyOf(raw), call.body);
        std::vector<std::string> ours;
        // Only these two headers are compared, as the others come from the HTTP client. They are
        // collected in wire order, so a missing, repeated or reordered one makes the vectors
        // differ.
        for (const auto& line : TestHttp::HeaderLinesOf(raw)) {
            if (line.starts_with("Content-Type:") || line.starts_with("Authorization:")) {
                ours.push_back(line);
            }
            EXPECT_FALSE(line.starts_with("Cookie")) << line;
        }
        EXPECT_EQ(ours, call.headers);
    }
}

// Cases every call shares: transport failures and answers that cannot be read.
std::vector<Case> CommonCases() {
    // The error statuses come with JSON, plain text and HTML bodies, and all give the same verdict
    // because the body is not read. The status 200 rows get past that check and fail in the
    // parser; the string "true" is not converted to a boolean.
    return {
        {"HTTP 400", HttpAnswer(400, R"({"success":true,"message":"m"})"), "failed ProtocolError"},
        {"HTTP 404", HttpAnswer(404, "not found"), "failed ProtocolError"},
        {"HTTP 500", HttpAnswer(500, R"({"success":true})"), "failed ProtocolError"},
        {"HTTP 503 HTML page", HttpAnswer(503, "<html>Service Unavailable</html>"),
         "failed ProtocolError"},
        {"connection refused", "", "failed ConnectionError"},
        {"empty body", HttpAnswer(200, ""), "raises"},
        {"non-JSON body", HttpAnswer(200, "<html>ok</html>"), "raises"},
        {"JSON array", HttpAnswer(200, "[]"), "raises"},
        {"truncated JSON", HttpAnswer(200, R"({"success":tr)"), "raises"},
        {"wrong type of success", HttpAnswer(200, R"({"success":"true"})"), "raises"},
    };
}

// Puts the shared cases in front of the call's own, so every table built through it also covers
// transport and parse failures.
std::vector<Case> With(std::vector<Case> own) {
    auto all = CommonCases();
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

// The whole header line as it stands on the wire, with one space after the colon.
const std::string kJson = "Content-Type: application/json";

TEST(BackendCalls, ValidateEmail) {
    Call call{[](const BackendUrls& u) {
                  return BuildValidateEmailRequest(u, ValidateEmailRequestBody{"a@b.c"});
              },
              Judge<ValidateEmailResponse>,
              "/emails/validate-email",
              {kJson},
              R"({"email_address":"a@b.c"})"};
    // A refusal with status 200 is still an answer, and its message must survive for the caller. A
    // missing success key reads as false, while unknown keys such as code are skipped.
    RunTable(
        call,
        With({
            {"success true", HttpAnswer(200, R"({"success":true,"message":"Valid"})"),
             "answer true message=Valid"},
            {"success false with status 200",
             HttpAnswer(200, R"({"message":"Email taken","success":false})"),
             "answer false message=Email taken"},
            {"no success key", HttpAnswer(200, R"({"message":"?"})"), "answer false message=?"},
            {"unknown keys", HttpAnswer(200, R"({"success":true,"code":7,"message":"ok"})"),
             "answer true message=ok"},
        }));
}

// This answer and the three others with a data object are judged by wallet address rather than by
// message.
TEST(BackendCalls, EmailVerification) {
    Call call{[](const BackendUrls& u) {
                  return BuildEmailVerificationRequest(
                      u, EVerifyRequestBody{"a@b.c", "English", "5Grw", "Keepvale: Tower Defense"});
              },
              Judge<EVerifyResult>,
              "/auth/verification-code",
              {kJson},
              R"({"email_address":"a@b.c","language":"English","wallet_address":"5Grw",)"
              R"("game_name":"Keepvale: Tower Defense"})"};
    // Neither false nor true needs a data object: without one the wallet stays empty and nothing
    // is raised.
    RunTable(
        call,
        With({
            {"success true",
             HttpAnswer(
                 200,
                 R"({"success":true,"data":{"email_address":"a@b.c","wallet_address":"5Grw"}})"),
             "answer true wallet=5Grw"},
            {"success false", HttpAnswer(200, R"({"success":false})"), "answer false wallet="},
            {"success without data", HttpAnswer(200, R"({"success":true})"), "answer true wallet="},
        }));
}

TEST(BackendCalls, EmailVerificationCode) {
    Call call{
        [](const BackendUrls& u) {
            // The typed code is not trimmed. "Bearer " adds one space to the two leading ones,
            // giving three before 123456, and the trailing space is kept too.
            return BuildEmailVerificationCodeRequest(
                u, "  123456 ", VerifyECodeRequestBody{"a@b.c", "Vantor", "G", "5Grw"});
        },
        Judge<VerifyECodeResult>,
        "/auth/authenticate",
        {kJson, "Authorization: Bearer   123456 "},
        R"({"email_address":"a@b.c","category":"Vantor","game_name":"G","wallet_address":"5Grw"})"};
    // The 401 row has a readable JSON body, yet it ends as a failed call: the status decides
    // before success is looked at.
    RunTable(
        call,
        With({
            {"success true, wallet_address last in data",
             HttpAnswer(200,
                        R"({"success":true,"data":{"category":"Vantor","wallet_address":"5Grw"}})"),
             "answer true wallet=5Grw"},
            {"success false", HttpAnswer(200, R"({"success":false,"data":{}})"),
             "answer false wallet="},
            {"HTTP 401 for a wrong code", HttpAnswer(401, R"({"success":false})"),
             "failed ProtocolError"},
        }));

    // Without a body the request still goes out, empty, with both headers.
    Call bodiless{[](const BackendUrls& u) {
                      // std::nullopt means no body at all, unlike a default-constructed record,
                      // which would still write its keys with empty values.
                      return BuildEmailVerificationCodeRequest(u, "999", std::nullopt);
                  },
                  Judge<VerifyECodeResult>,
                  "/auth/authenticate",
                  {kJson, "Authorization: Bearer 999"},
                  ""};
    // The table is passed without With because the judge is the same as above and the shared cases
    // have already run through it.
    RunTable(bodiless,
             {{"no body", HttpAnswer(200, R"({"success":false})"), "answer false wallet="}});
}

TEST(BackendCalls, RegisterEmail) {
    Call call{
        [](const BackendUrls& u) {
            // All the fields are strings, so swapped initialisers would still compile; the
            // expected body is what catches them. Here the wallet comes before the game name, the
            // reverse of the authenticate body.
            return BuildRegisterEmailRequest(u, RegisterEmailRequestBody{"a@b.c", "5Grw", "G"});
        },
        Judge<RegisterEmailResult>,
        "/emails/register",
        {kJson},
        R"({"email_address":"a@b.c","wallet_address":"5Grw","game_name":"G"})"};
    RunTable(call,
             With({
                 {"success true",
                  HttpAnswer(200, R"({"success":true,"data":{"wallet_address":"5Grw"}})"),
                  "answer true wallet=5Grw"},
                 {"success false", HttpAnswer(200, R"({"success":false})"), "answer false wallet="},
             }));
}

TEST(BackendCalls, AddFeedback) {
    // The ratings 4 and 2 differ on purpose of the check: exchanging gameplay and visual_apperance
    // would change the text. The key has to match in exactly this spelling.
    Call call{[](const BackendUrls& u) {
                  return BuildAddFeedbackRequest(
                      u, FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody{
                             "5Grw", "Keepvale: Tower Defense", 4, 2, "More waves"});
              },
              Judge<FeedbackResponse>,
              "/feedbacks",
              {kJson},
              R"({"wallet_address":"5Grw","game_name":"Keepvale: Tower Defense","gameplay":4,)"
              R"("visual_apperance":2,"feedback":"More waves"})"};
    RunTable(call, With({
                       {"success true", HttpAnswer(200, R"({"success":true,"message":"Thanks"})"),
                        "answer true message=Thanks"},
                       {"success false", HttpAnswer(200, R"({"success":false,"message":"No"})"),
                        "answer false message=No"},
                   }));
}

TEST(BackendCalls, AddWalletAddress) {
    Call call{[](const BackendUrls& u) {
                  return BuildAddWalletAddressRequest(u, WalletRequestBody{"5Grw", "Vantor", "G"});
              },
              Judge<WalletResult>,
              "/auth/addWalletAddress",
              {kJson},
              R"({"wallet_address":"5Grw","category":"Vantor","game_name":"G"})"};
    // The refused row keeps its wallet address, showing that data is read independently of
    // success. The last row needs an ordinary literal, as a raw string would send \xff as four
    // characters instead of one byte.
    RunTable(call,
             With({
                 {"success true",
                  HttpAnswer(200, R"({"success":true,"data":{"wallet_address":"5Grw"}})"),
                  "answer true wallet=5Grw"},
                 {"success false",
                  HttpAnswer(200, R"({"success":false,"data":{"wallet_address":"5Grw"}})"),
                  "answer false wallet=5Grw"},
                 {"answer that is not UTF-8 text is parsed and refused",
                  HttpAnswer(200, "{\"success\":true,\"data\":{\"wallet_address\":\"\xff\"}}"),
                  "raises"},
             }));
}

// A data-processing error goes on to the parse step like a success; connection and
// protocol errors take the failure branch without reading the body.
TEST(BackendCalls, JudgingByResultKind) {
    using Http::ResultKind;
    // The same valid text is used for several kinds, so a different verdict can come only from the
    // kind.
    const std::string envelope = R"({"success":true,"data":{"wallet_address":"5Grw"}})";
    struct Case {
        ResultKind kind;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {ResultKind::Success, envelope, "answer true wallet=5Grw"},
        {ResultKind::DataProcessingError, envelope, "answer true wallet=5Grw"},
        {ResultKind::DataProcessingError, R"({"success":false})", "answer false wallet="},
        {ResultKind::DataProcessingError, "", "raises"},
        {ResultKind::ConnectionError, envelope, "failed ConnectionError"},
        {ResultKind::ProtocolError, envelope, "failed ProtocolError"},
    };
    // The response code stays 200 even for the connection and protocol errors, which shows that
    // the verdict follows the result kind and not the code. MakeFinished supplies the operation
    // without any network.
    for (const auto& c : cases) {
        const auto op = Http::HttpOperation::MakeFinished(c.kind, 200, c.text, "e");
        EXPECT_EQ(Judge<WalletResult>(*op), c.expected) << Http::ResultKindName(c.kind);
    }
    // A finished operation cannot be made with the kind InProgress; the factory throws instead of
    // returning one.
    EXPECT_THROW((void)Http::HttpOperation::MakeFinished(ResultKind::InProgress, 0, ""),
                 std::invalid_argument);
    // Reading an answer from a failed call is a programming error and raises logic_error, not the
    // JsonError of a bad body. Callers must test IsFailedCall first.
    const auto failed = Http::HttpOperation::MakeFinished(ResultKind::ProtocolError, 500, "");
    EXPECT_THROW((void)ReadAnswer<WalletResult>(*failed), std::logic_error);
}

}  // namespace
