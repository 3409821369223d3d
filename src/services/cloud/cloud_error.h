// Failures of the cloud game services and the value-or-failure result every call completes with.
// The kinds mirror those of a networked service: every failure is a request failure, and an
// authentication error is the special case raised by the authentication service.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace Services::Cloud {

enum class ErrorKind {
    Request,         // the call failed (network, bad argument, storage, not initialised, ...)
    Authentication,  // the authentication service refused the call; also a request failure
};

// Stable numeric codes, grouped by kind. The message is a short English text for logs.
enum class ErrorCode : int {
    // Request failures.
    NetworkUnreachable = 1001,    // the service cannot be reached (SetReachable(false))
    NotInitialized = 1002,        // Initialize() has not completed
    InitializationFailed = 1003,  // the store in the persistent folder could not be opened
    InvalidArgument = 1004,       // offset/limit out of range, score not finite, bad metadata
    LeaderboardNotFound = 1005,   // unknown leaderboard id
    InvalidPlayerName = 1006,     // player name outside the player-name rule
    StorageFailure = 1007,        // the store failed to read or write
    // Authentication errors.
    InvalidCredentials = 2001,   // unknown user name or wrong password (one code for both)
    UsernameTaken = 2002,        // sign-up with a user name that already has an account
    InvalidUsername = 2003,      // sign-up with a user name outside the user-name rule
    InvalidPassword = 2004,      // sign-up with a password outside the password rule
    InvalidSessionToken = 2005,  // stored session token unknown or signed out (revoked)
    SessionExpired = 2006,       // session token past its lifetime
    NotSignedIn = 2007,          // the call needs a signed-in player
};

struct CloudError {
    ErrorKind kind = ErrorKind::Request;
    ErrorCode code = ErrorCode::StorageFailure;
    std::string message;

    bool IsAuthentication() const { return kind == ErrorKind::Authentication; }
    // Always true: an authentication error is a kind of request failure.
    bool IsRequestFailure() const { return true; }
    // A failure of this device rather than of the service or the network: the local store or
    // session file could not be opened, read or written, or the services never started.
    bool IsLocal() const {
        return code == ErrorCode::StorageFailure || code == ErrorCode::InitializationFailed ||
               code == ErrorCode::NotInitialized;
    }
    int Code() const { return static_cast<int>(code); }
};

// Exception forms of CloudError for code that awaits calls and lets failures propagate.
// AuthenticationException derives from RequestFailedException, as the kinds do.
class RequestFailedException : public std::runtime_error {
public:
    explicit RequestFailedException(CloudError error)
        : std::runtime_error(error.message), error_(std::move(error)) {}
    const CloudError& Error() const { return error_; }
    int ErrorCodeValue() const { return error_.Code(); }

private:
    CloudError error_;
};

class AuthenticationException : public RequestFailedException {
public:
    using RequestFailedException::RequestFailedException;
};

// Throws the exception that matches the error's kind.
[[noreturn]] inline void ThrowCloudError(const CloudError& error) {
    if (error.IsAuthentication()) throw AuthenticationException(error);
    throw RequestFailedException(error);
}

// Empty value for calls that complete without one.
struct Done {
    bool operator==(const Done&) const = default;
};

// Either the call's value or its failure.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(CloudError error) : v_(std::move(error)) {}

    [[nodiscard]] bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }
    // Precondition: Ok().
    const T& Value() const& { return std::get<0>(v_); }
    T& Value() & { return std::get<0>(v_); }
    T&& Value() && { return std::get<0>(std::move(v_)); }
    // Precondition: !Ok().
    const CloudError& Error() const { return std::get<1>(v_); }
    // The value, or the failure thrown as RequestFailedException / AuthenticationException.
    T& ValueOrThrow() & {
        if (!Ok()) ThrowCloudError(Error());
        return std::get<0>(v_);
    }

private:
    std::variant<T, CloudError> v_;
};

}  // namespace Services::Cloud
