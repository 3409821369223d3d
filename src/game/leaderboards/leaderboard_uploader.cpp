/*
 * Submits scores to the cloud leaderboard from a single registered component that survives scene
 * loads. Awake settles which instance stays, Start then initialises the cloud services, and a
 * submission runs as a free coroutine that reports its outcome on the console and through one of
 * two callbacks. The registration lives in the engine's static storage, so it belongs to the
 * running engine.
 */
#include "game/leaderboards/leaderboard_uploader.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/engine.h"
#include "game/platform/cloud.h"
#include "services/cloud/cloud_services.h"

namespace {
struct UploaderStatics {
    Engine::Ref<LeaderboardUploader> instance;
};
UploaderStatics& Statics() {
    return Engine::Engine::Current().Static<UploaderStatics>();
}

namespace Cloud = Services::Cloud;

// The engine's installed services; a failure of the flow when none is installed.
Cloud::ICloudServices& CloudServices() {
    return Game::Platform::Cloud();
}

// Takes its arguments by value because the coroutine frame must own them after SubmitScore has
// returned. It touches no member of the uploader, so a pending upload does not depend on that
// component staying alive.
Engine::Task<> SubmitFlow(int score, std::string playerName, std::string walletID,
                          std::function<void()> onSuccess,
                          std::function<void(const std::string&)> onFailure) {
    try {
        Cloud::ScoreMetadata metadata = Cloud::ScoreMetadata::FromFields(
            {{"PlayerName", std::move(playerName)}, {"WalletID", std::move(walletID)}});
        auto result =
            co_await Engine::Await<Cloud::Result<Cloud::LeaderboardEntry>>([&](auto done) {
                // The metadata is moved out of the flow's frame, so it is spent after this call.
                // The conversion of the score to double is exact for a 32-bit int.
                CloudServices().AddPlayerScore("Highscore", static_cast<double>(score),
                                               std::move(metadata), std::move(done));
            });
        result.ValueOrThrow();
        Engine::Engine::Current().console().Info("Score submitted successfully!");
        if (onSuccess) onSuccess();
    } catch (const std::exception& e) {
        std::string message = e.what();
        Engine::Engine::Current().console().Error("Failed to submit score: " + message);
        if (onFailure) onFailure(message);
    }
}
}  // namespace

LeaderboardUploader* LeaderboardUploader::Instance() {
    // The registration is stored in the engine, so without a current one the answer is null
    // instead of a lookup.
    return Engine::Engine::HasCurrent() ? Statics().instance.get() : nullptr;
}

void LeaderboardUploader::Awake() {
    if (Statics().instance && Statics().instance.get() != this) {
        gameObject().engine().Destroy(gameObject());
        // Returning here keeps the first instance registered and the duplicate out of
        // DontDestroyOnLoad.
        return;
    }
    Statics().instance = this;
    gameObject().engine().DontDestroyOnLoad(gameObject());
}

void LeaderboardUploader::Start() {
    // A duplicate removed at creation goes at the end of its first frame; it makes no call.
    if (gameObject().IsDestroyQueued()) return;
    // The task is not awaited: Start returns while initialisation is pending, and a failure ends
    // as a console error.
    InitializeVGS();
}

Engine::Task<> LeaderboardUploader::InitializeVGS() {
    try {
        auto result = co_await Engine::Await<Cloud::Result<Cloud::Done>>(
            [](auto done) { CloudServices().Initialize(std::move(done)); });
        result.ValueOrThrow();
    } catch (const std::exception& e) {
        Engine::Engine::Current().console().Error(std::string("Failed to initialize VGS: ") +
                                                  e.what());
    }
}

void LeaderboardUploader::SubmitScore(int score, std::string playerName, std::string walletID,
                                      std::function<void()> onSuccess,
                                      std::function<void(const std::string&)> onFailure) {
    SubmitFlow(score, std::move(playerName), std::move(walletID), std::move(onSuccess),
               std::move(onFailure));
}
