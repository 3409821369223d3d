// Runs one cloud call to its end by polling the service: for tests and tools, never for the
// game's frame loop (which calls Poll() once per frame instead).
#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "services/cloud/cloud_services.h"
#include "services/cloud/detail/errors.h"

namespace Services::Cloud {

// `start` receives the completion to pass to the call, e.g.
//   auto r = RunBlocking<PlayerInfo>(svc, [&](auto done) { svc.SignInAnonymously(done); });
// Fails with a request failure (NetworkUnreachable code, "timed out" message) when the call has
// not completed within `timeout`.
template <class T, class Start>
Result<T> RunBlocking(ICloudServices& services, Start start,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::optional<Result<T>> out;
    start(Completion<T>([&out](Result<T> r) { out.emplace(std::move(r)); }));
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!out) {
        services.Poll();
        if (out) break;
        if (std::chrono::steady_clock::now() > until) {
            return Detail::RequestError(ErrorCode::NetworkUnreachable,
                                        "timed out waiting for the cloud call");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::move(*out);
}

}  // namespace Services::Cloud
