/*
 * Checks, without sending anything, how backend records become JSON, how answers are read back and
 * how requests are put together. Bodies go through ToJson and are compared as whole strings, while
 * literal answers go through FromJson and are checked field by field. For requests, a set of base
 * URLs and an optional body go into a builder, and the resulting method, URL, headers and body are
 * compared. Each test creates its own records and URLs, so none depends on another or on order.
 */
#include "game/backend/records.h"

#include <gtest/gtest.h>

namespace {

using namespace Assets::Scripts;

// Fields are initialised by position and written in the same order, so moving a member in a record
// changes both the meaning of these initialisers and the expected text.
TEST(BackendBodies, ExactWireFormatInDeclarationOrder) {
    EXPECT_EQ(Json::ToJson(ValidateEmailRequestBody{"a@b.c"}), R"({"email_address":"a@b.c"})");
    EXPECT_EQ(
        Json::ToJson(EVerifyRequestBody{"a@b.c", "English", "5Grw", "Keepvale: Tower Defense"}),
        R"({"email_address":"a@b.c","language":"English","wallet_address":"5Grw",)"
        R"("game_name":"Keepvale: Tower Defense"})");
    EXPECT_EQ(
        Json::ToJson(VerifyECodeRequestBody{"a@b.c", "Vantor", "G", "5Grw"}),
        R"({"email_address":"a@b.c","category":"Vantor","game_name":"G","wallet_address":"5Grw"})");
    EXPECT_EQ(Json::ToJson(RegisterEmailRequestBody{"a@b.c", "5Grw", "G"}),
              R"({"email_address":"a@b.c","wallet_address":"5Grw","game_name":"G"})");
    EXPECT_EQ(Json::ToJson(WalletRequestBody{"5Grw", "Vantor", "G"}),
              R"({"wallet_address":"5Grw","category":"Vantor","game_name":"G"})");
    // The quotes inside the feedback must be escaped on output: Nice "game" becomes Nice \"game\".
    // In the raw literal below, those backslashes are real characters of the JSON.
    const FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody feedback{
        "5Grw", "Keepvale: Tower Defense", 2, 3, "Nice \"game\""};
    EXPECT_EQ(Json::ToJson(feedback),
              R"({"wallet_address":"5Grw","game_name":"Keepvale: Tower Defense","gameplay":2,)"
              R"("visual_apperance":3,"feedback":"Nice \"game\""})");
    // A body that holds no values writes empty strings and zeros, keys all present.
    EXPECT_EQ(
        Json::ToJson(FeedbackWalletRequestBody{}),
        R"({"wallet_address":"","game_name":"","gameplay":0,"visual_apperance":0,"feedback":""})");
}

TEST(BackendAnswers, EnvelopeReadsWalletAddressWhereverItStands) {
    // Keys are matched by name, not position: data comes before success, and wallet_address is
    // second inside it. The unknown extra and x are skipped at both levels, even though x holds an
    // array.
    const auto r = Json::FromJson<VerifyECodeResult>(
        R"({"data":{"extra":1,"wallet_address":"5Grw","email_address":"a@b.c"},"success":true,"x":[]})");
    // Checked with ASSERT because the lines below dereference the result.
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->data.wallet_address, "5Grw");
    EXPECT_EQ(r->data.email_address, "a@b.c");
    // Missing success counts as false; missing or null data leaves an empty record.
    const auto bare = Json::FromJson<WalletResult>(R"({"data":null})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->success);
    EXPECT_EQ(bare->data.wallet_address, "");
    // Null data is accepted, but a string where the object belongs is an error and not an empty
    // record.
    EXPECT_THROW((void)Json::FromJson<WalletResult>(R"({"success":true,"data":"5Grw"})"),
                 Json::JsonError);
    // Likewise, a missing success is false while one of the wrong type throws.
    EXPECT_THROW((void)Json::FromJson<ValidateEmailResponse>(R"({"success":"true"})"),
                 Json::JsonError);
}

TEST(BackendRequests, UrlsHeadersAndBodies) {
    // Three different hosts make it visible which base each call reads: validation, registration
    // and feedback use the API base, both verification calls use staging, and the wallet call uses
    // the product page.
    BackendUrls urls;
    urls.ApiBaseUrl = "https://api.test";
    urls.ProductPageStagingBaseUrl = "https://staging.test";
    urls.ProductPageBaseUrl = "https://product.test";
    const std::vector<Http::Header> json{{"Content-Type", "application/json"}};

    // Each row holds a request already built when the table is set up; the loop only compares.
    struct Case {
        Http::HttpRequest request;
        std::string url;
        std::vector<Http::Header> headers;
        std::string body;
    };
    // The code " 12 34 \t" must come out as "Bearer  12 34 \t", with inner and outer whitespace
    // untouched. The rows given std::nullopt keep their URL and headers and have an empty body.
    const Case cases[] = {
        {BuildValidateEmailRequest(urls, ValidateEmailRequestBody{"a@b.c"}),
         "https://api.test/emails/validate-email", json, R"({"email_address":"a@b.c"})"},
        {BuildEmailVerificationRequest(urls, EVerifyRequestBody{"a", "English", "w", "g"}),
         "https://staging.test/auth/verification-code", json,
         R"({"email_address":"a","language":"English","wallet_address":"w","game_name":"g"})"},
        {BuildEmailVerificationCodeRequest(urls, " 12 34 \t",
                                           VerifyECodeRequestBody{"a", "Vantor", "g", "w"}),
         "https://staging.test/auth/authenticate",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer  12 34 \t"}},
         R"({"email_address":"a","category":"Vantor","game_name":"g","wallet_address":"w"})"},
        {BuildEmailVerificationCodeRequest(urls, "123456", std::nullopt),
         "https://staging.test/auth/authenticate",
         {{"Content-Type", "application/json"}, {"Authorization", "Bearer 123456"}},
         ""},
        {BuildRegisterEmailRequest(urls, RegisterEmailRequestBody{"a", "w", "g"}),
         "https://api.test/emails/register", json,
         R"({"email_address":"a","wallet_address":"w","game_name":"g"})"},
        {BuildAddFeedbackRequest(urls, FeedbackWalletRequestBody{"w", "g", 1, 5, "f"}),
         "https://api.test/feedbacks", json,
         R"({"wallet_address":"w","game_name":"g","gameplay":1,"visual_apperance":5,"feedback":"f"})"},
        {BuildAddWalletAddressRequest(urls, WalletRequestBody{"w", "Vantor", "g"}),
         "https://product.test/auth/addWalletAddress", json,
         R"({"wallet_address":"w","category":"Vantor","game_name":"g"})"},
        {BuildAddWalletAddressRequest(urls, std::nullopt),
         "https://product.test/auth/addWalletAddress", json, ""},
    };
    for (const auto& c : cases) {
        // Two URLs occur twice in the table; for those, the body in the failure message tells the
        // rows apart.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.request.method, Http::Method::Post);
        EXPECT_EQ(c.request.url, c.url);
        // Compares the whole list, so an extra header or a different order fails as well.
        EXPECT_EQ(c.request.headers, c.headers);
        EXPECT_EQ(c.request.body, c.body);
    }
    // The address functions are also checked on their own, against the same URLs the builders
    // produced above.
    EXPECT_EQ(ValidateEmailAddressUrl(urls), "https://api.test/emails/validate-email");
    EXPECT_EQ(EmailVerificationAddressUrl(urls), "https://staging.test/auth/verification-code");
    EXPECT_EQ(EmailVerificationCodeUrl(urls), "https://staging.test/auth/authenticate");
    EXPECT_EQ(RegisterEmailAddressUrl(urls), "https://api.test/emails/register");
    EXPECT_EQ(AddFeedbackAddressUrl(urls), "https://api.test/feedbacks");
    EXPECT_EQ(AddWalletAddressUrl(urls), "https://product.test/auth/addWalletAddress");
}

TEST(BackendRequests, TrailingSlashOfABaseUrlIsNotDoubled) {
    BackendUrls urls;
    urls.ApiBaseUrl = "https://api.test/v1/";
    EXPECT_EQ(ValidateEmailAddressUrl(urls), "https://api.test/v1/emails/validate-email");
    urls.ApiBaseUrl = "https://api.test";
    EXPECT_EQ(AddFeedbackAddressUrl(urls), "https://api.test/feedbacks");
}

TEST(BackendRequests, DefaultsPointAtTheLocalStandIn) {
    const BackendUrls urls;
    // Pointers let the loop visit the three members without copying them. Each default must also
    // pass the client's own base URL check, so a new default has to satisfy both expectations.
    for (const auto* base :
         {&urls.ApiBaseUrl, &urls.ProductPageStagingBaseUrl, &urls.ProductPageBaseUrl}) {
        EXPECT_EQ(*base, "http://127.0.0.1:8085");
        EXPECT_TRUE(Http::IsAcceptableBaseUrl(*base));
    }
}

}  // namespace
