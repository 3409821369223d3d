// The service side of the embedded cloud: accounts, sessions and leaderboard entries in one
// SQLite database. Runs on the service's worker thread only. Times are milliseconds since the
// Unix epoch.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/cloud/cloud_services.h"
#include "services/cloud/detail/session_file.h"
#include "services/cloud/detail/sqlite.h"

namespace Services::Cloud::Detail {

inline constexpr const char* kDatabaseFileName = "cloud.db";

struct StoreLimits {
    std::int64_t sessionLifetimeMs = 0;
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    std::vector<std::string> leaderboards;
};

// A signed-in session as the service knows it.
struct StoredSession {
    PlayerInfo player;
    SessionToken token{};  // the raw token; only its hash is stored
    std::int64_t expiresAtMs = 0;
};

class Store {
public:
    // Opens or creates the database in `folder`; throws SqliteError / std::runtime_error.
    Store(const std::string& folder, StoreLimits limits);

    Result<StoredSession> CreateAnonymous(std::int64_t now);
    // Resumes the session of `token`, extending its lifetime. InvalidSessionToken for an
    // unknown or revoked token, SessionExpired for one past its lifetime.
    Result<StoredSession> Resume(const SessionToken& token, std::int64_t now);
    Result<StoredSession> SignIn(const std::string& username, const std::string& password,
                                 std::int64_t now);
    Result<StoredSession> SignUp(const std::string& username, const std::string& password,
                                 std::int64_t now);
    void Revoke(const SessionToken& token);
    // True when `token` is a session of an account with a user name (its password signs it in
    // again); false for an anonymous account's session and for a token the store does not know.
    bool HasUsername(const SessionToken& token);

    Result<std::string> UpdatePlayerName(const std::string& accountId, const std::string& name);
    Result<LeaderboardEntry> AddScore(const std::string& accountId, const std::string& board,
                                      double score, const ScoreMetadata& metadata,
                                      std::int64_t now);
    Result<ScoresPage> GetScores(const std::string& board, const GetScoresOptions& options);

private:
    StoredSession NewSession(PlayerInfo player, std::int64_t now);
    std::optional<PlayerInfo> LoadAccount(const std::string& accountId);
    bool KnownBoard(const std::string& board) const;
    const std::string& DummyHash();

    Connection db_;
    StoreLimits limits_;
    std::string dummyHash_;
};

}  // namespace Services::Cloud::Detail
