// The six service components of the platform's REST backend. Each offers one operation that
// records its arguments in a new routine and returns it; nothing is sent until the caller
// starts that routine on its own component (StartRoutine runs the first step, which sends
// the request). The second step runs in a later frame, when the HTTP client reports the
// completion, and judges the answer: log lines, and for two of the calls a callback.
//
// An answer that arrived but is not the expected JSON (empty, not an object, wrongly typed
// fields, nested too deep, not text) takes the call's failure branch like a transport
// failure, with "the answer could not be read: <why>" as the error text: the callback hears
// false and a message, and the logging calls write their failure line. Every call ends by the
// HTTP client's overall deadline at the latest (Http::ClientOptions::totalTimeout). Stopping
// the routine (or destroying the component that runs it) while it waits cancels the request
// silently.
//
// The HTTP client and the three base URLs are reached through BackendClient (one place); the
// application and tests install them with Game::Platform::InstallHttp / SetBackendUrls.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/routine/routine.h"
#include "game/backend/records.h"

namespace Assets::Scripts {

// Success flag and message of a call that reports its outcome to the caller.
using BackendCallback = std::function<void(bool success, const std::string& message)>;

// The one place the backend calls reach their transport and settings.
struct BackendClient {
    static Http::HttpClient& Client();
    static const BackendUrls& Urls();
};

// POST ApiBaseUrl + "/emails/validate-email"; reports to the callback, writes no log line.
class ValidateEmail : public Engine::Component {
public:
    static std::string ValidateEmailAddressUrl();
    [[nodiscard]] Engine::Routine ValidateEmailAddress(
        std::optional<ValidateEmailRequestBody> requestBody, BackendCallback callback);
};

// POST ProductPageStagingBaseUrl + "/auth/verification-code": mails a verification code.
class EVerifyAPI : public Engine::Component {
public:
    static std::string EmailVerificationAddressUrl();
    [[nodiscard]] Engine::Routine EmailVerificationAddress(
        std::optional<EVerifyRequestBody> requestBody);
};

// POST ProductPageStagingBaseUrl + "/auth/authenticate" with "Authorization: Bearer <code>";
// the code is sent exactly as given (not trimmed).
class VerifyECode : public Engine::Component {
public:
    static std::string EmailVerificationCodeUrl();
    [[nodiscard]] Engine::Routine EmailVerificationCodeAddress(
        std::string verificationCode, std::optional<VerifyECodeRequestBody> requestBody);
};

// POST ApiBaseUrl + "/emails/register".
class RegisterEmail : public Engine::Component {
public:
    static std::string RegisterEmailAddressUrl();
    [[nodiscard]] Engine::Routine RegisterEmailAddress(
        std::optional<RegisterEmailRequestBody> requestBody);
};

// POST ApiBaseUrl + "/feedbacks"; reports to the callback, then logs the answer. A failed
// call reports "Cannot Send Feedback: " followed by the result kind's name, or by the
// reading error when the answer could not be read.
class FeedbackAPIService : public Engine::Component {
public:
    static std::string AddFeedbackAddressUrl();
    [[nodiscard]] Engine::Routine AddFeedbackAddress(
        std::optional<FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody> requestBody,
        BackendCallback callback);
};

// POST ProductPageBaseUrl + "/auth/addWalletAddress".
class ApiService : public Engine::Component {
public:
    static std::string AddWalletAddressUrl();
    [[nodiscard]] Engine::Routine AddWalletAddress(std::optional<WalletRequestBody> requestBody);
};

}  // namespace Assets::Scripts
