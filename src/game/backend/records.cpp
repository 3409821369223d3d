/*
 * Turns a request record and the configured base URLs into a ready HTTP request, without sending
 * anything or keeping state. The URL functions and the request builders both go through
 * EndpointUrl with the same endpoint constants, so the URL a service reports is the one its
 * request uses. BuildPost gives the requests their common shape, and the code check alone adds a
 * header to it.
 */
#include "game/backend/records.h"

namespace Assets::Scripts {
namespace {

// Body is deduced from the optional passed in, so one template serves all the record types. The
// record's content is not checked: empty fields are sent as they are.
template <class Body>
Http::HttpRequest BuildPost(const BackendUrls& urls, const BackendEndpoint& endpoint,
                            const std::optional<Body>& body) {
    Http::HttpRequest request;
    request.url = EndpointUrl(urls, endpoint);
    request.method = Http::Method::Post;
    request.body = Json::ToJson(body);
    request.SetHeader("Content-Type", "application/json");
    return request;
}

}  // namespace

std::string EndpointUrl(const BackendUrls& urls, const BackendEndpoint& endpoint) {
    // Starting from a valid pointer keeps base usable even for an enum value outside the three
    // cases.
    const std::string* base = &urls.ApiBaseUrl;
    switch (endpoint.base) {
        case BackendBase::Api:
            base = &urls.ApiBaseUrl;
            break;
        case BackendBase::ProductPageStaging:
            base = &urls.ProductPageStagingBaseUrl;
            break;
        case BackendBase::ProductPage:
            base = &urls.ProductPageBaseUrl;
            break;
    }
    // A base URL given with a trailing slash must not double the path's slash.
    std::string_view trimmed = *base;
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    // No separator is inserted, so an endpoint path must begin with its own slash: "host//" is
    // trimmed to "host" and joined with "/feedbacks" to give "host/feedbacks".
    return std::string(trimmed) + std::string(endpoint.path);
}

std::string ValidateEmailAddressUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kValidateEmailEndpoint);
}
std::string EmailVerificationAddressUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kEmailVerificationEndpoint);
}
std::string EmailVerificationCodeUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kEmailVerificationCodeEndpoint);
}
std::string RegisterEmailAddressUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kRegisterEmailEndpoint);
}
std::string AddFeedbackAddressUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kAddFeedbackEndpoint);
}
std::string AddWalletAddressUrl(const BackendUrls& urls) {
    return EndpointUrl(urls, kAddWalletAddressEndpoint);
}

Http::HttpRequest BuildValidateEmailRequest(const BackendUrls& urls,
                                            const std::optional<ValidateEmailRequestBody>& body) {
    return BuildPost(urls, kValidateEmailEndpoint, body);
}

Http::HttpRequest BuildEmailVerificationRequest(const BackendUrls& urls,
                                                const std::optional<EVerifyRequestBody>& body) {
    return BuildPost(urls, kEmailVerificationEndpoint, body);
}

Http::HttpRequest BuildEmailVerificationCodeRequest(
    const BackendUrls& urls, std::string_view verificationCode,
    const std::optional<VerifyECodeRequestBody>& body) {
    // BuildPost sets just the content type, so the authorization header is added to its finished
    // result.
    Http::HttpRequest request = BuildPost(urls, kEmailVerificationCodeEndpoint, body);
    // Appended after Content-Type; the code travels exactly as typed.
    request.headers.push_back(
        Http::Header{"Authorization", "Bearer " + std::string(verificationCode)});
    return request;
}

Http::HttpRequest BuildRegisterEmailRequest(const BackendUrls& urls,
                                            const std::optional<RegisterEmailRequestBody>& body) {
    return BuildPost(urls, kRegisterEmailEndpoint, body);
}

Http::HttpRequest BuildAddFeedbackRequest(
    const BackendUrls& urls,
    const std::optional<FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody>& body) {
    return BuildPost(urls, kAddFeedbackEndpoint, body);
}

// This is the one call that uses ProductPageBaseUrl; changing that setting leaves the other five
// alone.
Http::HttpRequest BuildAddWalletAddressRequest(const BackendUrls& urls,
                                               const std::optional<WalletRequestBody>& body) {
    return BuildPost(urls, kAddWalletAddressEndpoint, body);
}

}  // namespace Assets::Scripts
