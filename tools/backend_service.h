// The stand-in backend's answers to the six calls, kept apart from the network so the rules
// read in one place. Thread-safe: the HTTP server calls it from its worker threads.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace KeepvaleBackend {

struct Reply {
    int status = 200;
    std::string body;  // compact JSON
};

class BackendService {
public:
    // `mail` receives (e-mail address, code) for each "mailed" verification code.
    using Mailer = std::function<void(const std::string& email, const std::string& code)>;
    explicit BackendService(Mailer mail);

    Reply ValidateEmail(std::string_view body);
    Reply SendVerificationCode(std::string_view body);
    Reply CheckVerificationCode(std::string_view authorization, std::string_view body);
    Reply RegisterEmail(std::string_view body);
    Reply AddWalletAddress(std::string_view body);
    Reply AddFeedback(std::string_view body);

    // The e-mail format rule: something@something.something without blanks or a second @.
    static bool IsEmailFormat(std::string_view email);

private:
    std::string NewCode();

    Mailer mail_;
    std::mutex mutex_;
    std::map<std::string, std::string> codes_;          // e-mail address -> last mailed code
    std::map<std::string, std::string> registrations_;  // e-mail address -> wallet address
};

}  // namespace KeepvaleBackend
