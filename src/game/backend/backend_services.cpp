/*
 * Runs the six backend calls through one coroutine template, RequestRoutine, so that sending,
 * waiting and reading the answer are written once. A service method hands it a builder for the
 * request and two branches; when the request completes, one of the two runs, and a routine stopped
 * during the wait runs neither. The HTTP client and base URLs are fetched from Game::Platform in
 * the first step of a call, so they must be installed before the routine is started. The branches
 * differ per call in what they log and whether they tell a callback.
 */
#include "game/backend/backend_services.h"

#include <exception>
#include <memory>
#include <utility>

#include "engine/core/engine.h"
#include "game/logging/log.h"
#include "game/platform/http.h"

namespace Assets::Scripts {

Http::HttpClient& BackendClient::Client() {
    return Game::Platform::HttpClient();
}
const BackendUrls& BackendClient::Urls() {
    return Game::Platform::BackendUrls();
}

namespace {

// What a finished request leaves behind once its handle has been released.
struct Completion {
    Http::ResultKind kind = Http::ResultKind::InProgress;
    std::string error;        // the client's description of a failed request, or why the answer
                              // could not be read
    std::string text;         // the whole answer body as received
    bool unreadable = false;  // the exchange worked but the answer is not the expected JSON
};

// The answer branch also receives the Completion, so it can log the raw text beside the parsed
// fields.
template <class Answer>
using AnswerBranch = std::function<void(const Answer&, const Completion&)>;
using FailureBranch = std::function<void(const Completion&)>;

// The request routine every call follows. `payloadPrefix` null: no payload line.
// The request handle lives in this frame only, so ending the routine releases it (and a
// routine stopped while it waits cancels the transfer).
template <class Answer>
Engine::Routine RequestRoutine(std::function<Http::HttpRequest()> build, const char* payloadPrefix,
                               FailureBranch onFailed, AnswerBranch<Answer> onAnswer) {
    // The builder runs inside the routine, so the base URLs are read at the first step and not
    // when the service method is called. The builder and both branches are held by value in this
    // frame and live across the wait; payloadPrefix is a bare pointer, for which the callers pass
    // string literals.
    Http::HttpRequest request = build();
    if (payloadPrefix) Game::Log().Info(std::string(payloadPrefix) + request.body);
    std::shared_ptr<Http::HttpOperation> op = BackendClient::Client().Send(request);
    co_await op;

    // Copies kind, error and text while the operation is still held, because the branches run
    // after op.reset(). The unreadable flag is not listed and so starts as false.
    Completion done{op->Result(), op->Error(), op->Text()};
    bool failed = IsFailedCall(*op);
    // Stays empty for a failed call. The dereference below holds because the block either fills it
    // or sets failed.
    std::optional<Answer> answer;
    // A data-processing error is not one of the two kinds IsFailedCall tests, so its text is
    // parsed here like that of a success.
    if (!failed) {
        // An answer that is not the expected JSON is a failed call like any other: its caller
        // hears of it through the failure branch, so a screen waiting on it never waits on.
        try {
            answer.emplace(ReadAnswer<Answer>(*op));
        } catch (const std::exception& ex) {
            failed = true;
            // The kind stays as the exchange reported it, so this flag is what tells a branch that
            // error now holds the reading error.
            done.unreadable = true;
            done.error = std::string("the answer could not be read: ") + ex.what();
        }
    }
    // Gives up this frame's handle before a branch runs, so a callback that starts further work
    // does not do so while this routine still holds the finished request.
    op.reset();
    if (failed) {
        onFailed(done);
    } else {
        onAnswer(*answer, done);
    }
}

// Invoking an empty std::function throws std::bad_function_call, so the test lets a caller pass no
// callback.
void Call(const BackendCallback& callback, bool success, const std::string& message) {
    if (callback) callback(success, message);
}

}  // namespace

// ---- URLs ---------------------------------------------------------------------------------

std::string ValidateEmail::ValidateEmailAddressUrl() {
    // The qualification is needed: inside the class the bare name finds this member, which takes
    // no arguments, and hides the namespace function. The same holds for the five methods below.
    return Assets::Scripts::ValidateEmailAddressUrl(BackendClient::Urls());
}
std::string EVerifyAPI::EmailVerificationAddressUrl() {
    return Assets::Scripts::EmailVerificationAddressUrl(BackendClient::Urls());
}
std::string VerifyECode::EmailVerificationCodeUrl() {
    return Assets::Scripts::EmailVerificationCodeUrl(BackendClient::Urls());
}
std::string RegisterEmail::RegisterEmailAddressUrl() {
    return Assets::Scripts::RegisterEmailAddressUrl(BackendClient::Urls());
}
std::string FeedbackAPIService::AddFeedbackAddressUrl() {
    return Assets::Scripts::AddFeedbackAddressUrl(BackendClient::Urls());
}
std::string ApiService::AddWalletAddressUrl() {
    return Assets::Scripts::AddWalletAddressUrl(BackendClient::Urls());
}

// ---- the six calls ------------------------------------------------------------------------

Engine::Routine ValidateEmail::ValidateEmailAddress(
    std::optional<ValidateEmailRequestBody> requestBody, BackendCallback callback) {
    // The callback is copied into both branches since either may end the call. The failure text
    // covers transport and reading errors alike, as both arrive in done.error.
    return RequestRoutine<ValidateEmailResponse>(
        [body = std::move(requestBody)] {
            return BuildValidateEmailRequest(BackendClient::Urls(), body);
        },
        nullptr,
        [callback](const Completion& done) {
            Call(callback, false, "Email validation failed: " + done.error);
        },
        [callback](const ValidateEmailResponse& answer, const Completion&) {
            Call(callback, answer.success, answer.message);
        });
}

Engine::Routine EVerifyAPI::EmailVerificationAddress(
    std::optional<EVerifyRequestBody> requestBody) {
    return RequestRoutine<EVerifyResult>(
        [body = std::move(requestBody)] {
            return BuildEmailVerificationRequest(BackendClient::Urls(), body);
        },
        "Sending JSON Payload: ",
        [](const Completion& done) { Game::Log().Error("Error: " + done.error); },
        [](const EVerifyResult& answer, const Completion&) {
            // An answer with success false ends this call without a log line, while VerifyECode
            // and ApiService log such an answer as an error.
            if (answer.success) {
                Game::Log().Info("Wallet address added successfully: " +
                                 answer.data.wallet_address);
            }
        });
}

Engine::Routine VerifyECode::EmailVerificationCodeAddress(
    std::string verificationCode, std::optional<VerifyECodeRequestBody> requestBody) {
    // The code and the body are moved into the builder, so the caller's strings need not outlive
    // the call to this method. The payload line shows the body only; the code travels in a header
    // and does not appear in it.
    return RequestRoutine<VerifyECodeResult>(
        [code = std::move(verificationCode), body = std::move(requestBody)] {
            return BuildEmailVerificationCodeRequest(BackendClient::Urls(), code, body);
        },
        "Sending JSON Payload: ",
        [](const Completion& done) { Game::Log().Error("Error: " + done.error); },
        [](const VerifyECodeResult& answer, const Completion& done) {
            if (answer.success) {
                Game::Log().Info("Email Verify successful: " + answer.data.wallet_address);
            } else {
                Game::Log().Error("Failed: " + done.text);
            }
        });
}

Engine::Routine RegisterEmail::RegisterEmailAddress(
    std::optional<RegisterEmailRequestBody> requestBody) {
    // There is no callback here, so the outcome reaches the log only.
    return RequestRoutine<RegisterEmailResult>(
        [body = std::move(requestBody)] {
            return BuildRegisterEmailRequest(BackendClient::Urls(), body);
        },
        "Sending JSON Register Email Payload: ",
        [](const Completion& done) { Game::Log().Error("Error: " + done.error); },
        [](const RegisterEmailResult& answer, const Completion& done) {
            if (answer.success) Game::Log().Info("Register request response: " + done.text);
        });
}

Engine::Routine FeedbackAPIService::AddFeedbackAddress(
    std::optional<FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody> requestBody,
    BackendCallback callback) {
    return RequestRoutine<FeedbackResponse>(
        [body = std::move(requestBody)] {
            return BuildAddFeedbackRequest(BackendClient::Urls(), body);
        },
        "Sending JSON Payload: ",
        [callback](const Completion& done) {
            // An unreadable answer keeps a kind that does not count as failed, whose name would
            // not explain the failure, so the reading error is passed instead. For transport
            // failures the callback gets the kind's name and the log line the client's full
            // description.
            Call(callback, false,
                 "Cannot Send Feedback: " +
                     (done.unreadable ? done.error : std::string(Http::ResultKindName(done.kind))));
            Game::Log().Info("Error: " + done.error);
        },
        [callback](const FeedbackResponse& answer, const Completion& done) {
            // The callback comes first, so whatever it logs stands before the response text.
            Call(callback, answer.success, answer.message);
            Game::Log().Info("Response Text: " + done.text);
        });
}

Engine::Routine ApiService::AddWalletAddress(std::optional<WalletRequestBody> requestBody) {
    return RequestRoutine<WalletResult>(
        [body = std::move(requestBody)] {
            return BuildAddWalletAddressRequest(BackendClient::Urls(), body);
        },
        "Sending JSON Payload: ",
        [](const Completion& done) { Game::Log().Info("Error: " + done.error); },
        [](const WalletResult& answer, const Completion& done) {
            // The address comes from the echoed record and is empty when the answer leaves that
            // key out; a refusal logs the whole answer text instead.
            if (answer.success) {
                Game::Log().Info("Wallet address added successfully: " +
                                 answer.data.wallet_address);
            } else {
                Game::Log().Error("Failed to add wallet address: " + done.text);
            }
        });
}

}  // namespace Assets::Scripts
