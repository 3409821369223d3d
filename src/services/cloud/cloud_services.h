// The cloud game services the game calls: initialisation, authentication and leaderboards.
// Every asynchronous operation takes a completion callback; the work runs off the main thread
// and the callback runs on the main thread, inside Poll(), which the frame loop calls once per
// frame. All members are main-thread only unless a note says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "services/cloud/cloud_error.h"

namespace Services::Cloud {

template <class T>
using Completion = std::function<void(Result<T>)>;

enum class ServicesState { Uninitialized, Initializing, Initialized };

enum class AuthEvent {
    SignedIn,   // after a successful sign-in or sign-up (anonymous included)
    SignedOut,  // after SignOut() of a signed-in player
    Expired,    // when the session of the signed-in or stored session token has expired
};

using SubscriptionId = std::uint64_t;

// The signed-in account as a sign-in returns it.
struct PlayerInfo {
    std::string playerId;
    std::string playerName;  // empty when the account has none
    std::string username;    // empty for an anonymous account
};

// Metadata of a score: either JSON object text, or key/value texts kept in insertion order.
struct ScoreMetadata {
    std::string json;                                         // used when `fields` is empty
    std::vector<std::pair<std::string, std::string>> fields;  // serialised as a JSON object

    static ScoreMetadata FromJson(std::string text) { return {std::move(text), {}}; }
    static ScoreMetadata FromFields(std::vector<std::pair<std::string, std::string>> f) {
        return {{}, std::move(f)};
    }
};

struct LeaderboardEntry {
    std::string playerId;
    std::string playerName;  // the account's current player name
    int rank = 0;            // 0 for first place
    double score = 0;
    std::string metadata;  // compact JSON object text; empty when none or not asked for
};

struct ScoresPage {
    int offset = 0;
    int limit = 0;
    int total = 0;                          // entries on the leaderboard
    std::vector<LeaderboardEntry> results;  // in rank order, ranks offset, offset+1, ...
};

struct GetScoresOptions {
    int offset = 0;  // 0 or more
    int limit = 10;  // 1 to kMaxScoresLimit
    bool includeMetadata = false;
};

inline constexpr int kMaxScoresLimit = 1000;

class ICloudServices {
public:
    virtual ~ICloudServices() = default;

    // --- Frame pump ---
    // Runs the completions that have arrived, in arrival order, and the events they raise.
    // Returns how many completions ran. Call once per frame from the main thread.
    virtual std::size_t Poll() = 0;

    // --- Initialisation ---
    virtual ServicesState State() const = 0;
    // Opens the services. Completes at once (through the queue) when already initialised.
    virtual void Initialize(Completion<Done> done) = 0;

    // --- Authentication ---
    // With a stored session token: resumes its account. Without one: creates a new anonymous
    // account. When a player is already signed in, it re-validates that session.
    virtual void SignInAnonymously(Completion<PlayerInfo> done) = 0;
    virtual void SignInWithUsernamePassword(std::string username, std::string password,
                                            Completion<PlayerInfo> done) = 0;
    // Creates the account and signs it in.
    virtual void SignUpWithUsernamePassword(std::string username, std::string password,
                                            Completion<PlayerInfo> done) = 0;
    // Signs out at once and raises SignedOut when a player was signed in. With
    // clearCredentials the stored session token is revoked and removed; without, it stays and
    // the next anonymous sign-in resumes the same account.
    virtual void SignOut(bool clearCredentials) = 0;
    // Signs out as SignOut does, clearing the stored session token only when it is not its
    // account's only key: a token of an account with a user name (which its password signs in
    // again) is revoked and removed; a token of an anonymous account, or one the service cannot
    // judge (unreachable, not initialised), stays, so that account can still be resumed.
    virtual void SignOutSparingOnlyKey() = 0;
    virtual bool IsSignedIn() const = 0;
    // True when a session token of an earlier sign-in is stored on the device.
    virtual bool SessionTokenExists() const = 0;
    // Empty when nobody is signed in.
    virtual std::string PlayerId() const = 0;
    // The signed-in account's player name; empty when it has none or nobody is signed in.
    virtual std::string PlayerName() const = 0;
    // Completes with the name as stored.
    virtual void UpdatePlayerName(std::string name, Completion<std::string> done) = 0;

    // Listeners run on the main thread, inside Poll() or SignOut(), in subscription order.
    virtual SubscriptionId Subscribe(AuthEvent event, std::function<void()> listener) = 0;
    virtual void Unsubscribe(SubscriptionId id) = 0;

    // --- Leaderboards (need a signed-in player) ---
    // Keeps one entry per player: the best score. A score not above the stored one leaves the
    // entry (and its metadata) unchanged. Completes with the player's entry as it stands.
    virtual void AddPlayerScore(std::string leaderboardId, double score, ScoreMetadata metadata,
                                Completion<LeaderboardEntry> done) = 0;
    virtual void GetScores(std::string leaderboardId, GetScoresOptions options,
                           Completion<ScoresPage> done) = 0;
};

}  // namespace Services::Cloud
