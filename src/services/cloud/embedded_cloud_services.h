// The default cloud game services: an embedded service whose accounts, sessions and
// leaderboard entries live in an SQLite database ("cloud.db") in the game's persistent folder,
// with the client's session token in a private file ("cloud_session_token") beside it.
//
// One worker thread owned by the service runs the calls in order; completions and the events
// they raise run on the main thread inside Poll(). Destroying the service joins the worker
// after the call it is running; calls not yet run and completions not yet polled are dropped.
//
// Sessions: 32 random bytes, handed to the client as hex text; only their BLAKE2b-256 hash is
// stored. A session lives for `sessionLifetime` since its last use (30 days by default); a
// session that was signed out with cleared credentials is refused for good.
// Passwords are stored only as libsodium Argon2id strings ("$argon2id$...").
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/cloud/cloud_services.h"

namespace Services::Cloud {

struct EmbeddedCloudOptions {
    // The game's persistent folder; it must exist.
    std::string folder;
    // Lifetime of a session token since its last use.
    std::chrono::seconds sessionLifetime = std::chrono::hours(24 * 30);
    // Leaderboards the service knows; others give LeaderboardNotFound.
    std::vector<std::string> leaderboards = {"Highscore"};
    // Argon2id cost; values below libsodium's interactive limits are raised to them.
    unsigned long long passwordOpsLimit = 2;           // crypto_pwhash_OPSLIMIT_INTERACTIVE
    std::size_t passwordMemLimit = 64u * 1024 * 1024;  // crypto_pwhash_MEMLIMIT_INTERACTIVE
    // Wall clock for session lifetimes and entry times; called on the worker and main thread.
    std::function<std::chrono::system_clock::time_point()> clock;
};

class EmbeddedCloudServices final : public ICloudServices {
public:
    explicit EmbeddedCloudServices(EmbeddedCloudOptions options);
    ~EmbeddedCloudServices() override;
    EmbeddedCloudServices(const EmbeddedCloudServices&) = delete;
    EmbeddedCloudServices& operator=(const EmbeddedCloudServices&) = delete;

    // Any thread. While false, every call fails with NetworkUnreachable when the worker reaches
    // it (calls already queued included). Local sign-out still happens.
    void SetReachable(bool reachable);
    bool Reachable() const;

    std::size_t Poll() override;

    ServicesState State() const override;
    void Initialize(Completion<Done> done) override;

    void SignInAnonymously(Completion<PlayerInfo> done) override;
    void SignInWithUsernamePassword(std::string username, std::string password,
                                    Completion<PlayerInfo> done) override;
    void SignUpWithUsernamePassword(std::string username, std::string password,
                                    Completion<PlayerInfo> done) override;
    void SignOut(bool clearCredentials) override;
    void SignOutSparingOnlyKey() override;
    bool IsSignedIn() const override;
    bool SessionTokenExists() const override;
    std::string PlayerId() const override;
    std::string PlayerName() const override;
    void UpdatePlayerName(std::string name, Completion<std::string> done) override;

    SubscriptionId Subscribe(AuthEvent event, std::function<void()> listener) override;
    void Unsubscribe(SubscriptionId id) override;

    void AddPlayerScore(std::string leaderboardId, double score, ScoreMetadata metadata,
                        Completion<LeaderboardEntry> done) override;
    void GetScores(std::string leaderboardId, GetScoresOptions options,
                   Completion<ScoresPage> done) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Services::Cloud
