/*
 * Keeps accounts, sessions and best scores in one SQLite database and applies the rules for
 * signing in and ranking. The sign-in paths end in a StoredSession: CreateAnonymous, SignIn and
 * SignUp issue a new token through NewSession, while Resume finds an existing one by its hash and
 * may extend it. Expected refusals come back as error Results; database failures that are not
 * translated leave as SqliteError. Writes that belong together share a Transaction, so an early
 * return before Commit() undoes them. The caller supplies the current time in milliseconds.
 */
#include "services/cloud/detail/store.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "services/cloud/account_rules.h"
#include "services/cloud/detail/errors.h"

namespace Services::Cloud::Detail {
namespace {

// Measured on the normalised text, so spaces between tokens in the caller's JSON do not count.
// Exactly 2048 bytes still passes.
constexpr std::size_t kMaxMetadataBytes = 2048;
constexpr std::int64_t kExtendGranularityMs = 60'000;
using TokenHash = std::array<std::uint8_t, 32>;

// The database holds only this hash, so its contents alone do not reveal a usable token. The hash
// has no key or salt, which makes it repeatable and lets a session be found by equality. A fast
// hash is enough because tokens are 32 random bytes, unlike passwords.
TokenHash HashToken(const SessionToken& token) {
    TokenHash h{};
    crypto_generichash(h.data(), h.size(), token.data(), token.size(), nullptr, 0);
    return h;
}

std::string NewPlayerId() {
    std::array<std::uint8_t, 16> raw{};
    randombytes_buf(raw.data(), raw.size());
    // Two hex digits per byte plus the terminator: 16 bytes give an id of 32 characters in a
    // buffer of 33.
    char hex[2 * 16 + 1];
    sodium_bin2hex(hex, sizeof hex, raw.data(), raw.size());
    return hex;
}

// Creates the database file with owner-only permissions before SQLite opens it; SQLite gives
// its WAL and shared-memory files the same mode.
std::string PrepareDatabaseFile(const std::string& folder) {
    std::string path = folder + "/" + kDatabaseFileName;
    // Opened only to make sure the file exists with this mode; a file already there keeps its own
    // mode. O_NOFOLLOW makes the open fail when the path is a symbolic link.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    ::close(fd);
    return path;
}

// Runs at each opening, so each statement must tolerate what already exists; editing a column here
// does not alter a table created earlier. User names are unique without regard to ASCII case, so
// "Anna" and "anna" collide, yet many anonymous accounts can coexist because UNIQUE treats NULLs
// as distinct. The primary key of scores is what limits a player to one entry per leaderboard.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id            TEXT PRIMARY KEY,
    username      TEXT UNIQUE COLLATE NOCASE,
    password_hash TEXT,
    player_name   TEXT NOT NULL DEFAULT '',
    created_at    INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash BLOB PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id),
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    revoked    INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS scores (
    leaderboard_id TEXT NOT NULL,
    account_id     TEXT NOT NULL REFERENCES accounts(id),
    score          REAL NOT NULL,
    metadata       TEXT,
    achieved_at    INTEGER NOT NULL,
    seq            INTEGER NOT NULL,  -- write order; the earlier of two equal scores ranks first
    PRIMARY KEY (leaderboard_id, account_id)
);
CREATE INDEX IF NOT EXISTS scores_rank
    ON scores (leaderboard_id, score DESC, seq);
)sql";

// Normalises metadata to compact JSON object text (keys in their given order); "" for none.
Result<std::string> MetadataText(const ScoreMetadata& metadata) {
    std::string text;
    // Fields win over `json` when both are set. A repeated key keeps its first position and takes
    // its last value: a=1, b=2, a=3 gives {"a":"3","b":"2"}.
    if (!metadata.fields.empty()) {
        nlohmann::ordered_json obj = nlohmann::ordered_json::object();
        for (const auto& [k, v] : metadata.fields) obj[k] = v;
        // dump() throws on text that is not valid UTF-8, and this is where such fields are caught.
        try {
            text = obj.dump();
        } catch (const nlohmann::json::exception&) {
            return RequestError(ErrorCode::InvalidArgument, "Metadata is not valid UTF-8.");
        }
    } else if (!metadata.json.empty()) {
        // With exceptions turned off, a syntax error yields a discarded value, tested below
        // together with arrays and plain values.
        auto parsed = nlohmann::ordered_json::parse(metadata.json, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            return RequestError(ErrorCode::InvalidArgument, "Metadata must be a JSON object.");
        }
        text = parsed.dump();
    }
    if (text.size() > kMaxMetadataBytes) {
        return RequestError(ErrorCode::InvalidArgument, "Metadata is too large.");
    }
    return text;
}

}  // namespace

Store::Store(const std::string& folder, StoreLimits limits)
    : db_(PrepareDatabaseFile(folder)), limits_(std::move(limits)) {
    try {
        // WAL with synchronous=FULL: every acknowledged commit is on disk before the call
        // completes, so it survives a killed process and a power cut.
        db_.Exec("PRAGMA journal_mode=WAL");
        db_.Exec("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection, not in the file, so it has to be set at each
        // opening for the REFERENCES clauses to be enforced.
        db_.Exec("PRAGMA foreign_keys=ON");
        db_.Exec(kSchema);
    } catch (const SqliteError& e) {
        // SQLite's own text says what failed, not where.
        throw SqliteError(folder + "/" + kDatabaseFileName + ": " + e.what(), e.Code());
    }
}

// An exact comparison: unlike user names, leaderboard ids are case-sensitive.
bool Store::KnownBoard(const std::string& board) const {
    return std::find(limits_.leaderboards.begin(), limits_.leaderboards.end(), board) !=
           limits_.leaderboards.end();
}

const std::string& Store::DummyHash() {
    // Made on first need and then kept. It uses the same cost limits as real passwords, so that
    // verifying against it takes comparable work.
    if (dummyHash_.empty()) {
        char out[crypto_pwhash_STRBYTES];
        static constexpr char kDummy[] = "not-a-password";
        if (crypto_pwhash_str(out, kDummy, sizeof kDummy - 1, limits_.opsLimit, limits_.memLimit) !=
            0) {
            throw std::runtime_error("password hashing failed");
        }
        dummyHash_ = out;
    }
    return dummyHash_;
}

// Call inside an open transaction, after the account row exists: the foreign key demands the
// account, and the shared commit keeps an account from being stored without its session. The raw
// token exists only in the returned value, so it cannot be recovered from the database later.
StoredSession Store::NewSession(PlayerInfo player, std::int64_t now) {
    StoredSession s;
    s.player = std::move(player);
    randombytes_buf(s.token.data(), s.token.size());
    s.expiresAtMs = now + limits_.sessionLifetimeMs;
    TokenHash h = HashToken(s.token);
    db_.Prepare(
           "INSERT INTO sessions (token_hash, account_id, created_at, expires_at) "
           "VALUES (?1, ?2, ?3, ?4)")
        .BindBlob(1, h.data(), h.size())
        .Bind(2, s.player.playerId)
        .Bind(3, now)
        .Bind(4, s.expiresAtMs)
        .Run();
    return s;
}

std::optional<PlayerInfo> Store::LoadAccount(const std::string& accountId) {
    auto st = db_.Prepare("SELECT id, username, player_name FROM accounts WHERE id = ?1");
    st.Bind(1, accountId);
    if (!st.Step()) return std::nullopt;
    // PlayerInfo lists the player name before the user name, the reverse of the SELECT, hence
    // columns 0, 2, 1. A NULL user name becomes an empty string.
    return PlayerInfo{st.Text(0), st.Text(2), st.Text(1)};
}

Result<StoredSession> Store::CreateAnonymous(std::int64_t now) {
    Transaction tx(db_);
    PlayerInfo player{NewPlayerId(), "", ""};
    // User name and password hash stay NULL, so SignIn can never match this account; a session
    // token is the only way back into it.
    db_.Prepare("INSERT INTO accounts (id, created_at) VALUES (?1, ?2)")
        .Bind(1, player.playerId)
        .Bind(2, now)
        .Run();
    StoredSession s = NewSession(std::move(player), now);
    tx.Commit();
    return s;
}

Result<StoredSession> Store::Resume(const SessionToken& token, std::int64_t now) {
    TokenHash h = HashToken(token);
    // Opened before the lookup so that the check and the extension see the same row. The refusals
    // below return without a commit and so change nothing.
    Transaction tx(db_);
    std::string accountId;
    std::int64_t expiresAt = 0;
    {
        auto st = db_.Prepare(
            "SELECT account_id, expires_at, revoked FROM sessions WHERE token_hash = ?1");
        st.BindBlob(1, h.data(), h.size());
        // Unknown and revoked tokens get the same error, and revocation is tested first: a token
        // both revoked and expired is reported as invalid, not as expired.
        if (!st.Step() || st.Int(2) != 0) return InvalidSessionToken();
        expiresAt = st.Int(1);
        // The expiry instant itself already counts as expired.
        if (expiresAt <= now) return SessionExpired();
        accountId = st.Text(0);
    }
    auto player = LoadAccount(accountId);
    if (!player) return InvalidSessionToken();
    StoredSession s{std::move(*player), token, expiresAt};
    // Extending by less than a minute is not worth a synced write on every call.
    if (now + limits_.sessionLifetimeMs - expiresAt > kExtendGranularityMs) {
        // The lifetime restarts from now, so regular use keeps a session alive. A session last
        // extended at time 0 is left alone when resumed at 60,000 ms, as the gain is not above the
        // limit, and is extended at 60,001 ms.
        s.expiresAtMs = now + limits_.sessionLifetimeMs;
        db_.Prepare("UPDATE sessions SET expires_at = ?1 WHERE token_hash = ?2")
            .Bind(1, s.expiresAtMs)
            .BindBlob(2, h.data(), h.size())
            .Run();
    }
    tx.Commit();
    return s;
}

Result<StoredSession> Store::SignIn(const std::string& username, const std::string& password,
                                    std::int64_t now) {
    std::string accountId, hash;
    {
        // The column's NOCASE collation applies to this comparison, so "ANNA" finds the account
        // "anna".
        auto st = db_.Prepare(
            "SELECT id, password_hash FROM accounts "
            "WHERE username = ?1 AND password_hash IS NOT NULL");
        st.Bind(1, username);
        if (st.Step()) {
            accountId = st.Text(0);
            hash = st.Text(1);
        }
    }
    // An unknown user costs the same hash check as a wrong password and gives the same error.
    const std::string& against = accountId.empty() ? DummyHash() : hash;
    bool ok = crypto_pwhash_str_verify(against.c_str(), password.data(), password.size()) == 0;
    // Both tests are needed: the dummy hash comes from a real string, and a caller who typed
    // exactly that for an unknown user would pass the verification.
    if (!ok || accountId.empty()) return InvalidCredentials();

    // Begun only after the deliberately slow verification, so a wrong password never takes the
    // write lock.
    Transaction tx(db_);
    // True when the hash was made with other cost limits than the current ones. The plain password
    // is at hand only during a sign-in, so this is the moment to renew it. If hashing fails, the
    // old hash stays and the sign-in goes on.
    if (crypto_pwhash_str_needs_rehash(hash.c_str(), limits_.opsLimit, limits_.memLimit) != 0) {
        char out[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(out, password.data(), password.size(), limits_.opsLimit,
                              limits_.memLimit) == 0) {
            db_.Prepare("UPDATE accounts SET password_hash = ?1 WHERE id = ?2")
                .Bind(1, std::string_view(out))
                .Bind(2, accountId)
                .Run();
        }
    }
    auto player = LoadAccount(accountId);
    if (!player) return InvalidCredentials();
    StoredSession s = NewSession(std::move(*player), now);
    tx.Commit();
    return s;
}

Result<StoredSession> Store::SignUp(const std::string& username, const std::string& password,
                                    std::int64_t now) {
    // The format checks come first, so malformed input costs neither a query nor a password hash.
    if (!IsValidUsername(username)) {
        return AuthError(ErrorCode::InvalidUsername,
                         "Username does not match the requirements: 3 to 20 letters, digits "
                         "or the symbols . _ - @");
    }
    if (!IsValidPassword(password)) {
        return AuthError(ErrorCode::InvalidPassword,
                         "Password does not match the requirements: 8 to 30 characters with at "
                         "least 1 uppercase, 1 lowercase and 1 digit");
    }
    {
        // Spares the costly hash when the name is plainly taken. It does not reserve the name:
        // another connection could still insert it before the transaction below, and then the
        // UNIQUE constraint decides.
        auto st = db_.Prepare("SELECT 1 FROM accounts WHERE username = ?1");
        st.Bind(1, username);
        if (st.Step()) return AuthError(ErrorCode::UsernameTaken, "Username already exists.");
    }
    // Hashed before the transaction begins, so the write lock is not held during the slow work.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), limits_.opsLimit,
                          limits_.memLimit) != 0) {
        return StorageFailure("password hashing failed");
    }
    Transaction tx(db_);
    PlayerInfo player{NewPlayerId(), "", username};
    try {
        db_.Prepare(
               "INSERT INTO accounts (id, username, password_hash, created_at) "
               "VALUES (?1, ?2, ?3, ?4)")
            .Bind(1, player.playerId)
            .Bind(2, username)
            .Bind(3, std::string_view(out))
            .Bind(4, now)
            .Run();
    } catch (const SqliteError& e) {
        // The name was taken after the check above. A clash of the random id, a primary key, has a
        // different extended code and is rethrown.
        if (e.Code() == SQLITE_CONSTRAINT_UNIQUE) {
            return AuthError(ErrorCode::UsernameTaken, "Username already exists.");
        }
        throw;
    }
    StoredSession s = NewSession(std::move(player), now);
    tx.Commit();
    return s;
}

// Looks only at the account behind the token, so a revoked or expired session still answers for
// its account. An unknown token gives false, the same answer as an anonymous account.
bool Store::HasUsername(const SessionToken& token) {
    TokenHash h = HashToken(token);
    auto st = db_.Prepare(
        "SELECT a.username IS NOT NULL FROM sessions s JOIN accounts a ON a.id = s.account_id "
        "WHERE s.token_hash = ?1");
    st.BindBlob(1, h.data(), h.size());
    return st.Step() && st.Int(0) != 0;
}

void Store::Revoke(const SessionToken& token) {
    TokenHash h = HashToken(token);
    // The row is marked, not deleted. Repeating the call, or passing an unknown token, changes
    // nothing and is no error.
    db_.Prepare("UPDATE sessions SET revoked = 1 WHERE token_hash = ?1")
        .BindBlob(1, h.data(), h.size())
        .Run();
}

Result<std::string> Store::UpdatePlayerName(const std::string& accountId, const std::string& name) {
    if (!IsValidPlayerName(name)) {
        return RequestError(ErrorCode::InvalidPlayerName,
                            "Player name must be 1 to 50 characters without control characters.");
    }
    // Names need not be unique, as the schema puts no such constraint on them. Score rows hold no
    // copy of the name; they are joined to the account when read, so a rename shows on existing
    // entries too.
    db_.Prepare("UPDATE accounts SET player_name = ?1 WHERE id = ?2")
        .Bind(1, name)
        .Bind(2, accountId)
        .Run();
    return name;
}

Result<LeaderboardEntry> Store::AddScore(const std::string& accountId, const std::string& board,
                                         double score, const ScoreMetadata& metadata,
                                         std::int64_t now) {
    if (!KnownBoard(board)) {
        return RequestError(ErrorCode::LeaderboardNotFound, "Leaderboard not found: " + board);
    }
    // Infinity would sit unbeatable at the top, and NaN cannot be ordered; SQLite would turn it
    // into NULL, which the column refuses.
    if (!std::isfinite(score)) {
        return RequestError(ErrorCode::InvalidArgument, "Score must be a finite number.");
    }
    // Checked before the comparison of scores, so bad metadata is refused even when the score
    // would not have replaced the stored one.
    auto meta = MetadataText(metadata);
    if (!meta) return meta.Error();

    Transaction tx(db_);
    // Stays true for a player's first score on this leaderboard. The comparison is strict:
    // repeating 40 against a stored 40 keeps the old row, and with it the earlier place among
    // equals.
    bool better = true;
    {
        auto st =
            db_.Prepare("SELECT score FROM scores WHERE leaderboard_id = ?1 AND account_id = ?2");
        st.Bind(1, board).Bind(2, accountId);
        if (st.Step()) better = score > st.Real(0);
    }
    if (better) {
        // REPLACE deletes the player's old row and inserts a new one, so an improved score also
        // gets a new `seq` and ranks behind equal scores already there. The number is one above
        // the highest on all leaderboards, or 1 in an empty table; the transaction's write lock
        // keeps two writers from drawing the same one.
        auto st = db_.Prepare(
            "INSERT OR REPLACE INTO scores (leaderboard_id, account_id, score, metadata, "
            "achieved_at, seq) VALUES (?1, ?2, ?3, ?4, ?5, "
            "(SELECT COALESCE(MAX(seq), 0) + 1 FROM scores))");
        st.Bind(1, board).Bind(2, accountId).Bind(3, score).Bind(5, now);
        // No metadata is stored as NULL, which Text() later turns back into an empty string.
        if (meta.Value().empty()) {
            st.BindNull(4);
        } else {
            st.Bind(4, meta.Value());
        }
        st.Run();
    }
    // Rank is the number of rows ahead: higher scores, plus equal ones written earlier. With 50
    // (seq 1), 40 (seq 2) and 40 (seq 3), the last row counts two ahead and has rank 2. GetScores
    // sorts by the same rule, and the two must change together.
    auto st = db_.Prepare(
        "SELECT s.score, s.metadata, a.player_name, "
        "  (SELECT COUNT(*) FROM scores o WHERE o.leaderboard_id = s.leaderboard_id AND "
        "     (o.score > s.score OR (o.score = s.score AND o.seq < s.seq))) "
        "FROM scores s JOIN accounts a ON a.id = s.account_id "
        "WHERE s.leaderboard_id = ?1 AND s.account_id = ?2");
    st.Bind(1, board).Bind(2, accountId);
    if (!st.Step()) return StorageFailure("entry missing after write");
    LeaderboardEntry entry{accountId, st.Text(2), static_cast<int>(st.Int(3)), st.Real(0),
                           st.Text(1)};
    // Ends the SELECT, still standing on its row, before the commit; `entry` already holds copies
    // of the columns.
    st.Reset();
    tx.Commit();
    return entry;
}

Result<ScoresPage> Store::GetScores(const std::string& board, const GetScoresOptions& options) {
    if (!KnownBoard(board)) {
        return RequestError(ErrorCode::LeaderboardNotFound, "Leaderboard not found: " + board);
    }
    if (options.offset < 0 || options.limit < 1 || options.limit > kMaxScoresLimit) {
        return RequestError(ErrorCode::InvalidArgument,
                            "Offset must be 0 or more and limit 1 to 1000.");
    }
    ScoresPage page;
    page.offset = options.offset;
    page.limit = options.limit;
    {
        // The total covers the whole leaderboard, not just the page, so an offset past the end
        // gives no results but still the true total.
        auto st = db_.Prepare("SELECT COUNT(*) FROM scores WHERE leaderboard_id = ?1");
        st.Bind(1, board);
        if (st.Step()) page.total = static_cast<int>(st.Int(0));
    }
    auto st = db_.Prepare(
        "SELECT s.account_id, a.player_name, s.score, s.metadata "
        "FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.leaderboard_id = ?1 "
        "ORDER BY s.score DESC, s.seq ASC LIMIT ?2 OFFSET ?3");
    st.Bind(1, board)
        .Bind(2, static_cast<std::int64_t>(options.limit))
        .Bind(3, static_cast<std::int64_t>(options.offset));
    // Rows arrive in rank order without gaps, so ranks are simply counted: offset 20 gives 20, 21,
    // 22. Equal scores get different ranks, as `seq` separates them.
    int rank = options.offset;
    while (st.Step()) {
        page.results.push_back({st.Text(0), st.Text(1), rank++, st.Real(2),
                                options.includeMetadata ? st.Text(3) : std::string()});
    }
    return page;
}

}  // namespace Services::Cloud::Detail
