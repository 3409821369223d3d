// Request bodies and answers of the platform backend's six calls, their endpoints, and the
// pure steps of a call: building its HTTP request and reading its completion. The service
// components send a built request through Http::HttpClient, await it, and judge the answer.
// JSON keys are the field names below, in declaration order (wire names, typos included).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/http/http_client.h"
#include "services/http/http_request.h"
#include "services/json/json.h"

namespace Assets::Scripts {

// ---- request bodies ---------------------------------------------------------------------

struct ValidateEmailRequestBody {
    std::string email_address;
    KV_JSON_FIELDS(email_address)
};

struct EVerifyRequestBody {
    std::string email_address;
    std::string language;
    std::string wallet_address;
    std::string game_name;
    KV_JSON_FIELDS(email_address, language, wallet_address, game_name)
};

struct VerifyECodeRequestBody {
    std::string email_address;
    std::string category;
    std::string game_name;
    std::string wallet_address;
    KV_JSON_FIELDS(email_address, category, game_name, wallet_address)
};

struct RegisterEmailRequestBody {
    std::string email_address;
    std::string wallet_address;
    std::string game_name;
    KV_JSON_FIELDS(email_address, wallet_address, game_name)
};

struct WalletRequestBody {
    std::string wallet_address;
    std::string category;
    std::string game_name;
    KV_JSON_FIELDS(wallet_address, category, game_name)
};

// The wire key is "visual_apperance" (sic): the backend expects exactly this spelling.
struct FeedbackWalletRequestBody {
    std::string wallet_address;
    std::string game_name;
    std::int32_t gameplay = 0;
    std::int32_t visual_apperance = 0;
    std::string feedback;
    KV_JSON_FIELDS(wallet_address, game_name, gameplay, visual_apperance, feedback)
};

// ---- answers ------------------------------------------------------------------------------

struct ValidateEmailResponse {
    bool success = false;
    std::string message;
    KV_JSON_FIELDS(success, message)
};

struct FeedbackResponse {
    bool success = false;
    std::string message;
    KV_JSON_FIELDS(success, message)
};

// Envelope of the code mail, code check, e-mail registration and wallet-address answers.
// `data` echoes a record with the request body's fields; only wallet_address is read.
template <class T>
struct CommonResult {
    bool success = false;
    T data{};
    KV_JSON_FIELDS(success, data)
};

}  // namespace Assets::Scripts

// ---- containers: the scope of each call's body and envelope --------------------------------
// The nested types are the top-level ones under their container names (same fields, same
// wire format), so a body built by a caller is also the type of the echoed `data`.

struct EVerifyRequestBodyContainer {
    using EVerifyRequestBody = Assets::Scripts::EVerifyRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

struct VerifyECodeRequestBodyContainer {
    using VerifyECodeRequestBody = Assets::Scripts::VerifyECodeRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

struct RegisterEmailRequestBodyContainer {
    using RegisterEmailRequestBody = Assets::Scripts::RegisterEmailRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

struct WalletRequestBodyContainer {
    using WalletRequestBody = Assets::Scripts::WalletRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

struct ValidateEmailRequestBodyContainer {
    using ValidateEmailRequestBody = Assets::Scripts::ValidateEmailRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

struct FeedbackWalletRequestBodyContainer {
    using FeedbackWalletRequestBody = Assets::Scripts::FeedbackWalletRequestBody;
    template <class T>
    using CommonResult = Assets::Scripts::CommonResult<T>;
};

namespace Assets::Scripts {

// Answer type read by each call.
using EVerifyResult = EVerifyRequestBodyContainer::CommonResult<EVerifyRequestBody>;
using VerifyECodeResult = VerifyECodeRequestBodyContainer::CommonResult<VerifyECodeRequestBody>;
using RegisterEmailResult =
    RegisterEmailRequestBodyContainer::CommonResult<RegisterEmailRequestBody>;
using WalletResult = WalletRequestBodyContainer::CommonResult<WalletRequestBody>;

// ---- endpoints ------------------------------------------------------------------------------

// The backend's three base URLs (settings). Each is absolute, without a trailing slash; https
// except on loopback (see Http::IsAcceptableBaseUrl). The defaults point at the local
// stand-in (tools/keepvale-backend on its default port).
struct BackendUrls {
    std::string ApiBaseUrl = "http://127.0.0.1:8085";
    std::string ProductPageStagingBaseUrl = "http://127.0.0.1:8085";
    std::string ProductPageBaseUrl = "http://127.0.0.1:8085";
};

enum class BackendBase { Api, ProductPageStaging, ProductPage };

struct BackendEndpoint {
    BackendBase base;
    std::string_view path;
};

inline constexpr BackendEndpoint kValidateEmailEndpoint{BackendBase::Api, "/emails/validate-email"};
inline constexpr BackendEndpoint kEmailVerificationEndpoint{BackendBase::ProductPageStaging,
                                                            "/auth/verification-code"};
inline constexpr BackendEndpoint kEmailVerificationCodeEndpoint{BackendBase::ProductPageStaging,
                                                                "/auth/authenticate"};
inline constexpr BackendEndpoint kRegisterEmailEndpoint{BackendBase::Api, "/emails/register"};
inline constexpr BackendEndpoint kAddFeedbackEndpoint{BackendBase::Api, "/feedbacks"};
inline constexpr BackendEndpoint kAddWalletAddressEndpoint{BackendBase::ProductPage,
                                                           "/auth/addWalletAddress"};

// Base URL of the endpoint (trailing slashes dropped) followed by its path.
[[nodiscard]] std::string EndpointUrl(const BackendUrls& urls, const BackendEndpoint& endpoint);

// The services' full request URLs.
[[nodiscard]] std::string ValidateEmailAddressUrl(const BackendUrls& urls);
[[nodiscard]] std::string EmailVerificationAddressUrl(const BackendUrls& urls);
[[nodiscard]] std::string EmailVerificationCodeUrl(const BackendUrls& urls);
[[nodiscard]] std::string RegisterEmailAddressUrl(const BackendUrls& urls);
[[nodiscard]] std::string AddFeedbackAddressUrl(const BackendUrls& urls);
[[nodiscard]] std::string AddWalletAddressUrl(const BackendUrls& urls);

// ---- requests -------------------------------------------------------------------------------
// Each gives a POST to the call's URL whose body is the compact JSON of the record (the empty
// text when no record is given) and whose headers are "Content-Type: application/json", plus,
// for the code check only, "Authorization: Bearer <code>" after it, with the code exactly as
// passed (not trimmed). The request's `body` is also the call's payload text for logging.
// Throws Json::JsonError when a text field is not valid UTF-8.

[[nodiscard]] Http::HttpRequest BuildValidateEmailRequest(
    const BackendUrls& urls, const std::optional<ValidateEmailRequestBody>& body);
[[nodiscard]] Http::HttpRequest BuildEmailVerificationRequest(
    const BackendUrls& urls, const std::optional<EVerifyRequestBody>& body);
[[nodiscard]] Http::HttpRequest BuildEmailVerificationCodeRequest(
    const BackendUrls& urls, std::string_view verificationCode,
    const std::optional<VerifyECodeRequestBody>& body);
[[nodiscard]] Http::HttpRequest BuildRegisterEmailRequest(
    const BackendUrls& urls, const std::optional<RegisterEmailRequestBody>& body);
[[nodiscard]] Http::HttpRequest BuildAddFeedbackRequest(
    const BackendUrls& urls,
    const std::optional<FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody>& body);
[[nodiscard]] Http::HttpRequest BuildAddWalletAddressRequest(
    const BackendUrls& urls, const std::optional<WalletRequestBody>& body);

// ---- reading a completion -------------------------------------------------------------------

// True when the completion takes a call's failure branch: a connection or protocol error
// (the answer body is then not read).
[[nodiscard]] inline bool IsFailedCall(const Http::HttpOperation& op) {
    return op.Result() == Http::ResultKind::ConnectionError ||
           op.Result() == Http::ResultKind::ProtocolError;
}

// Reads the answer of a completed call that did not fail (success or data-processing error).
// Empty answer text, text that is not a JSON object and wrongly typed fields raise
// Json::JsonError; unknown keys are ignored and missing ones keep their defaults.
template <class Answer>
[[nodiscard]] Answer ReadAnswer(const Http::HttpOperation& op) {
    if (!op.IsDone()) throw std::logic_error("backend answer read before completion");
    if (IsFailedCall(op)) throw std::logic_error("backend answer read from a failed call");
    std::optional<Answer> answer = Json::FromJson<Answer>(op.Text());
    if (!answer) throw Json::JsonError("the backend's answer is empty");
    return std::move(*answer);
}

}  // namespace Assets::Scripts
