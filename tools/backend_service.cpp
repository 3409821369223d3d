#include "backend_service.h"

#include <random>
#include <regex>

#include "game/backend/records.h"

namespace KeepvaleBackend {
namespace {

using namespace Assets::Scripts;

struct MessageAnswer {
    bool success = false;
    std::string message;
    KV_JSON_FIELDS(success, message)
};

template <class T>
struct Envelope {
    bool success = false;
    T data{};
    std::string message;
    KV_JSON_FIELDS(success, data, message)
};

Reply BadRequest(const std::string& why) {
    return Reply{400, Json::ToJson(MessageAnswer{false, why})};
}

// Reads a request body; a body that is not a JSON object gives a 400 reply.
template <class Body>
std::optional<Body> ReadBody(std::string_view text, Reply& error) {
    try {
        auto body = Json::FromJson<Body>(text);
        if (!body) error = BadRequest("Request body is empty.");
        return body;
    } catch (const Json::JsonError& e) {
        error = BadRequest(std::string("Request body is not valid: ") + e.what());
        return std::nullopt;
    }
}

template <class T>
Reply Answer(bool success, const T& data, std::string message) {
    return Reply{200, Json::ToJson(Envelope<T>{success, data, std::move(message)})};
}

}  // namespace

BackendService::BackendService(Mailer mail) : mail_(std::move(mail)) {}

bool BackendService::IsEmailFormat(std::string_view email) {
    static const std::regex rule(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)");
    return std::regex_match(email.begin(), email.end(), rule);
}

std::string BackendService::NewCode() {
    std::random_device device;
    std::uniform_int_distribution<int> digits(0, 999999);
    std::string code = std::to_string(digits(device));
    return std::string(6 - code.size(), '0') + code;
}

Reply BackendService::ValidateEmail(std::string_view text) {
    Reply error;
    const auto body = ReadBody<ValidateEmailRequestBody>(text, error);
    if (!body) return error;
    const bool ok = IsEmailFormat(body->email_address);
    return Reply{200, Json::ToJson(MessageAnswer{
                          ok, ok ? "Email address is valid." : "Email address is invalid."})};
}

Reply BackendService::SendVerificationCode(std::string_view text) {
    Reply error;
    const auto body = ReadBody<EVerifyRequestBody>(text, error);
    if (!body) return error;
    if (!IsEmailFormat(body->email_address)) {
        return Answer(false, *body, "Email address is invalid.");
    }
    const std::string code = NewCode();
    {
        std::lock_guard lock(mutex_);
        codes_[body->email_address] = code;
    }
    mail_(body->email_address, code);
    return Answer(true, *body, "Verification code sent.");
}

Reply BackendService::CheckVerificationCode(std::string_view authorization, std::string_view text) {
    Reply error;
    const auto body = ReadBody<VerifyECodeRequestBody>(text, error);
    if (!body) return error;
    constexpr std::string_view scheme = "Bearer ";
    if (!authorization.starts_with(scheme)) {
        return Answer(false, *body, "Missing verification code.");
    }
    const std::string_view given = authorization.substr(scheme.size());
    bool match = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = codes_.find(body->email_address);
        match = it != codes_.end() && it->second == given;
    }
    return Answer(match, *body, match ? "Email verified." : "Verification code is wrong.");
}

Reply BackendService::RegisterEmail(std::string_view text) {
    Reply error;
    const auto body = ReadBody<RegisterEmailRequestBody>(text, error);
    if (!body) return error;
    if (!IsEmailFormat(body->email_address) || body->wallet_address.empty()) {
        return Answer(false, *body, "Email address or wallet address is invalid.");
    }
    {
        std::lock_guard lock(mutex_);
        registrations_[body->email_address] = body->wallet_address;
    }
    return Answer(true, *body, "Email registered.");
}

Reply BackendService::AddWalletAddress(std::string_view text) {
    Reply error;
    const auto body = ReadBody<WalletRequestBody>(text, error);
    if (!body) return error;
    const bool ok = !body->wallet_address.empty();
    return Answer(ok, *body, ok ? "Wallet address added." : "Wallet address is missing.");
}

Reply BackendService::AddFeedback(std::string_view text) {
    Reply error;
    const auto body =
        ReadBody<FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody>(text, error);
    if (!body) return error;
    return Reply{200, Json::ToJson(MessageAnswer{true, "Feedback recorded."})};
}

}  // namespace KeepvaleBackend
