// The service's failure texts, one place for every code.
#pragma once

#include <string>

#include "services/cloud/cloud_error.h"

namespace Services::Cloud::Detail {

// The builder chosen fixes the error's kind: network, initialisation and storage failures are
// Request errors, while everything about credentials and sessions goes through AuthError.
inline CloudError RequestError(ErrorCode code, std::string message) {
    return {ErrorKind::Request, code, std::move(message)};
}
inline CloudError AuthError(ErrorCode code, std::string message) {
    return {ErrorKind::Authentication, code, std::move(message)};
}

inline CloudError Unreachable() {
    return RequestError(ErrorCode::NetworkUnreachable,
                        "Network error: the cloud service cannot be reached.");
}
// `lastFailure`: why the last initialisation failed, when one did.
inline CloudError NotInitialized(const std::string& lastFailure = {}) {
    // An empty reason drops the parentheses altogether. With "disk full" the message becomes
    // "Cloud services are not initialized (disk full)."
    if (lastFailure.empty())
        return RequestError(ErrorCode::NotInitialized, "Cloud services are not initialized.");
    return RequestError(ErrorCode::NotInitialized,
                        "Cloud services are not initialized (" + lastFailure + ").");
}
inline CloudError NotSignedIn() {
    return AuthError(ErrorCode::NotSignedIn, "Player is not signed in.");
}
// Store::SignIn returns this one error both for an unknown user and for a wrong password, so the
// text must not say which it was.
inline CloudError InvalidCredentials() {
    return AuthError(ErrorCode::InvalidCredentials, "Invalid username or password.");
}
inline CloudError InvalidSessionToken() {
    return AuthError(ErrorCode::InvalidSessionToken, "Invalid session token.");
}
inline CloudError SessionExpired() {
    return AuthError(ErrorCode::SessionExpired, "Session expired.");
}
// The detail is appended as given, with no closing full stop added.
inline CloudError StorageFailure(const std::string& detail) {
    return RequestError(ErrorCode::StorageFailure, "Cloud storage failure: " + detail);
}

}  // namespace Services::Cloud::Detail
