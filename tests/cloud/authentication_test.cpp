#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "cloud/cloud_fixture.h"
#include "services/cloud/account_rules.h"
#include "services/cloud/usernames.h"

namespace CloudTest {
namespace {

class CloudAuth : public CloudFixture {
protected:
    // Records every event as a letter: I(n), O(ut), E(xpired).
    void Record() {
        svc->Subscribe(AuthEvent::SignedIn, [this] { events += 'I'; });
        svc->Subscribe(AuthEvent::SignedOut, [this] { events += 'O'; });
        svc->Subscribe(AuthEvent::Expired, [this] { events += 'E'; });
    }
    std::string ReadToken() const {
        std::ifstream in(TokenPath());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteToken(const std::string& text) const { std::ofstream(TokenPath()) << text; }
    // Replaces the service by one whose worker reads the clock `workerAheadMs` ahead of the
    // game's thread: the wall clock set back between a call and the poll of its completion.
    void RestartWithWorkerClockAhead() {
        const auto game = std::this_thread::get_id();
        EmbeddedCloudOptions o;
        o.folder = folder;
        o.clock = [this, ahead = workerAheadMs, game] {
            std::int64_t t = nowMs.load();
            if (std::this_thread::get_id() != game) t += ahead->load();
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(t));
        };
        svc.reset();
        svc = std::make_unique<EmbeddedCloudServices>(std::move(o));
        ASSERT_TRUE(Init(*svc).Ok());
    }

    static constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
    std::string events;
    std::shared_ptr<std::atomic<std::int64_t>> workerAheadMs =
        std::make_shared<std::atomic<std::int64_t>>(0);
};

TEST_F(CloudAuth, AnonymousCreatesThenResumesAcrossRestart) {
    Record();
    EXPECT_FALSE(svc->SessionTokenExists());
    auto first = Anonymous();
    ASSERT_TRUE(first.Ok()) << first.Error().message;
    EXPECT_TRUE(svc->IsSignedIn());
    EXPECT_EQ(svc->PlayerId(), first.Value().playerId);
    EXPECT_EQ(svc->PlayerName(), "");
    EXPECT_TRUE(svc->SessionTokenExists());
    EXPECT_EQ(events, "I");

    Restart();
    EXPECT_TRUE(svc->SessionTokenExists());
    EXPECT_FALSE(svc->IsSignedIn());
    auto resumed = Anonymous();
    ASSERT_TRUE(resumed.Ok());
    EXPECT_EQ(resumed.Value().playerId, first.Value().playerId);
}

// Signed in, an anonymous sign-in checks the session it has, not the token file (gone here).
TEST_F(CloudAuth, AnonymousWhileSignedInKeepsTheSession) {
    auto up = SignUp("Miner_2024");
    ASSERT_TRUE(up.Ok());
    Record();
    fs::remove(TokenPath());
    auto again = Anonymous();
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.Value().playerId, up.Value().playerId);
    EXPECT_EQ(again.Value().username, "Miner_2024");
    EXPECT_EQ(events, "I");
}

TEST_F(CloudAuth, SignOutKeepsOrClearsTheStoredToken) {
    Record();
    auto first = Anonymous();
    ASSERT_TRUE(first.Ok());

    svc->SignOut(false);
    EXPECT_FALSE(svc->IsSignedIn());
    EXPECT_EQ(svc->PlayerId(), "");
    EXPECT_EQ(events, "IO");  // raised inside SignOut
    EXPECT_TRUE(svc->SessionTokenExists());
    auto resumed = Anonymous();
    ASSERT_TRUE(resumed.Ok());
    EXPECT_EQ(resumed.Value().playerId, first.Value().playerId);

    svc->SignOut(true);
    EXPECT_FALSE(svc->SessionTokenExists());
    Drain();
    EXPECT_FALSE(fs::exists(TokenPath()));
    auto fresh = Anonymous();
    ASSERT_TRUE(fresh.Ok());
    EXPECT_NE(fresh.Value().playerId, first.Value().playerId);
    EXPECT_EQ(events, "IOIOI");
}

// A sign-out that spares an account's only key: a named account's token is revoked, an
// anonymous account's stays and resumes it, and so does one the service cannot judge. The
// token is judged from the file too, when nobody is signed in (a fresh start).
TEST_F(CloudAuth, SignOutSparingOnlyKeyKeepsAnAnonymousAccountsToken) {
    struct Case {
        const char* id;
        bool anonymous;
        bool restart;  // signed out after a restart, with the token only in its file
        bool reachable;
        bool kept;
    } cases[] = {
        {"Anonymous", true, false, true, true},
        {"AnonymousFromTheFile", true, true, true, true},
        {"Named", false, false, true, false},
        {"NamedFromTheFile", false, true, true, false},
        {"NamedUnreachable", false, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto first = c.anonymous ? Anonymous() : SignUp("Spared_" + std::to_string(n++));
        ASSERT_TRUE(first.Ok());
        if (c.restart) Restart();
        svc->SetReachable(c.reachable);
        svc->SignOutSparingOnlyKey();
        EXPECT_FALSE(svc->IsSignedIn());
        // Calls run in order: this one ends after the sign-out's worker step.
        (void)Init(*svc);
        svc->SetReachable(true);
        Drain();
        EXPECT_EQ(svc->SessionTokenExists(), c.kept);
        EXPECT_EQ(fs::exists(TokenPath()), c.kept);
        auto next = Anonymous();
        ASSERT_TRUE(next.Ok());
        EXPECT_EQ(next.Value().playerId == first.Value().playerId, c.kept);
        svc->SignOut(true);
        Drain();
    }
}

// Before the services start there is no store to ask: a clearing sign-out still forgets the
// token file, a sparing one keeps it.
TEST_F(CloudAuth, SignOutBeforeTheStartTouchesOnlyTheFile) {
    for (const bool sparing : {true, false}) {
        SCOPED_TRACE(sparing ? "sparing" : "clearing");
        ASSERT_TRUE(SignUp(sparing ? "Early_1" : "Early_2").Ok());
        svc.reset();
        svc = Make();  // not initialised
        if (sparing)
            svc->SignOutSparingOnlyKey();
        else
            svc->SignOut(true);
        Drain();
        EXPECT_EQ(fs::exists(TokenPath()), sparing);
    }
}

TEST_F(CloudAuth, SignOutWhenSignedOutRaisesNothing) {
    Record();
    svc->SignOut(false);
    Drain();
    EXPECT_EQ(events, "");
}

TEST_F(CloudAuth, LeaderboardCallsNeedASignedInPlayerAfterSignOut) {
    ASSERT_TRUE(Anonymous().Ok());
    svc->SignOut(false);
    auto r = AddScore(10);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::NotSignedIn);
    EXPECT_TRUE(r.Error().IsAuthentication());
}

TEST_F(CloudAuth, ClearedTokenIsRefusedWhenPresentedAgain) {
    ASSERT_TRUE(Anonymous().Ok());
    std::string saved = ReadToken();
    svc->SignOut(true);
    Drain();
    WriteToken(saved);  // e.g. a backup of the folder put back
    Restart();
    auto r = Anonymous();
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error().IsAuthentication());
    EXPECT_EQ(r.Error().code, ErrorCode::InvalidSessionToken);
    EXPECT_FALSE(svc->SessionTokenExists());
    EXPECT_FALSE(fs::exists(TokenPath()));
    EXPECT_TRUE(Anonymous().Ok());  // the retry makes a new account
}

TEST_F(CloudAuth, ForgedOrMalformedTokenFile) {
    WriteToken(std::string(64, 'a'));
    Restart();
    auto forged = Anonymous();
    ASSERT_FALSE(forged.Ok());
    EXPECT_EQ(forged.Error().code, ErrorCode::InvalidSessionToken);

    WriteToken("not a token");
    Restart();
    EXPECT_TRUE(Anonymous().Ok());  // unreadable counts as none
}

TEST_F(CloudAuth, StoredTokenExpiresAfterThirtyDaysUnused) {
    auto first = Anonymous();
    ASSERT_TRUE(first.Ok());
    Advance(std::chrono::hours(24 * 20));
    Restart();
    ASSERT_TRUE(Anonymous().Ok());  // use extends the lifetime
    Advance(std::chrono::hours(24 * 20));
    Restart();
    ASSERT_TRUE(Anonymous().Ok());

    Advance(std::chrono::hours(24 * 31));
    Restart();
    Record();
    auto r = Anonymous();
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error().IsAuthentication());
    EXPECT_EQ(r.Error().code, ErrorCode::SessionExpired);
    EXPECT_EQ(events, "E");
    EXPECT_FALSE(svc->SessionTokenExists());
    auto fresh = Anonymous();
    ASSERT_TRUE(fresh.Ok());
    EXPECT_NE(fresh.Value().playerId, first.Value().playerId);
}

// The lifetime ends at its last millisecond, counted from the last use: the poll that finds it
// over says so once, the service has ended the session and the stored token is gone, so the
// next start asks for a sign-in. The credentials still work.
TEST_F(CloudAuth, SessionExpiringWhileSignedInRaisesExpiredOnce) {
    constexpr std::int64_t kLifetimeMs = 30 * kDayMs;
    struct Case {
        const char* id;
        std::int64_t usedAfterMs;  // a call after this long; 0 for none
        std::int64_t idleMs;       // since the sign-up
        bool expires;
    } cases[] = {
        {"OneMillisecondLeft", 0, kLifetimeMs - 1, false},
        {"AtTheEnd", 0, kLifetimeMs, true},
        {"PastTheEnd", 0, kLifetimeMs + kDayMs, true},
        {"UsedOnDayTwenty", 20 * kDayMs, kLifetimeMs + kDayMs, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Restart();
        events.clear();
        const std::string user = "Miner_" + std::to_string(n++);
        ASSERT_TRUE(SignUp(user).Ok());
        Record();
        if (c.usedAfterMs != 0) {
            nowMs += c.usedAfterMs;
            ASSERT_TRUE(Scores(0, 10).Ok());
        }
        nowMs += c.idleMs - c.usedAfterMs;
        svc->Poll();
        svc->Poll();
        EXPECT_EQ(events, c.expires ? "E" : "");
        EXPECT_EQ(svc->IsSignedIn(), !c.expires);
        EXPECT_EQ(svc->SessionTokenExists(), !c.expires);
        auto r = Scores(0, 10);
        EXPECT_EQ(r.Ok(), !c.expires);
        if (!c.expires) continue;
        EXPECT_EQ(r.Error().code, ErrorCode::NotSignedIn);
        EXPECT_FALSE(fs::exists(TokenPath()));
        ASSERT_TRUE(SignIn(user).Ok());
        EXPECT_EQ(events, "EI");
    }
}

// The service may find the session over before the game's own clock does: the call fails as
// expired and the client is signed out all the same, also when the token file has gone
// meanwhile (a missing file is no failure to remove it). A token that cannot be removed (a
// folder in its place) fails the call as this device's own failure, with the system's reason.
TEST_F(CloudAuth, CallFindingTheSessionExpiredSignsOut) {
    RestartWithWorkerClockAhead();
    Record();
    enum class TokenFile { Kept, Gone, Folder };
    int n = 0;
    for (const TokenFile file : {TokenFile::Kept, TokenFile::Gone, TokenFile::Folder}) {
        SCOPED_TRACE(n);
        *workerAheadMs = 0;
        ASSERT_TRUE(SignUp("Miner_" + std::to_string(n++)).Ok());
        events.clear();
        if (file != TokenFile::Kept) fs::remove(TokenPath());
        if (file == TokenFile::Folder) fs::create_directory(TokenPath());
        *workerAheadMs = 31 * kDayMs;
        auto r = Scores(0, 10);
        ASSERT_FALSE(r.Ok());
        if (file == TokenFile::Folder) {
            EXPECT_TRUE(r.Error().IsLocal());
            EXPECT_NE(r.Error().message.find("Is a directory"), std::string::npos)
                << r.Error().message;
            break;
        }
        EXPECT_EQ(r.Error().code, ErrorCode::SessionExpired) << r.Error().message;
        EXPECT_EQ(events, "E");
        EXPECT_FALSE(svc->IsSignedIn());
        EXPECT_EQ(svc->PlayerId(), "");
        EXPECT_FALSE(svc->SessionTokenExists());
        EXPECT_FALSE(fs::exists(TokenPath()));
        EXPECT_EQ(Scores(0, 10).Error().code, ErrorCode::NotSignedIn);  // the service agrees
    }
}

// The poll finds the session over while a call in flight finds it over too: one expiry, one
// event. The completion of an earlier call brings the game's clock past the end and polls, so
// the poll's check always runs before the call's completion.
TEST_F(CloudAuth, ExpiryFoundByThePollAndACallInFlightIsRaisedOnce) {
    RestartWithWorkerClockAhead();
    ASSERT_TRUE(SignUp("Miner_2024").Ok());
    Record();
    *workerAheadMs = 31 * kDayMs;
    std::optional<Result<ScoresPage>> scores;
    svc->Initialize([&](Result<Done>) {
        nowMs += 31 * kDayMs;
        while (!scores) svc->Poll();
    });
    svc->GetScores("Highscore", {}, [&](Result<ScoresPage> r) { scores.emplace(std::move(r)); });
    while (!scores) svc->Poll();
    ASSERT_FALSE(scores->Ok());
    EXPECT_EQ(scores->Error().code, ErrorCode::SessionExpired);
    EXPECT_EQ(events, "E");
    EXPECT_FALSE(svc->IsSignedIn());
    EXPECT_FALSE(svc->SessionTokenExists());
}

TEST_F(CloudAuth, SignUpThenSignInWithCredentials) {
    Record();
    auto up = SignUp("Miner_2024");
    ASSERT_TRUE(up.Ok()) << up.Error().message;
    EXPECT_EQ(up.Value().username, "Miner_2024");
    EXPECT_TRUE(svc->IsSignedIn());
    svc->SignOut(true);

    auto in = SignIn("Miner_2024");
    ASSERT_TRUE(in.Ok());
    EXPECT_EQ(in.Value().playerId, up.Value().playerId);
    auto folded = SignIn("miner_2024");  // user names ignore ASCII case
    ASSERT_TRUE(folded.Ok());
    EXPECT_EQ(folded.Value().playerId, up.Value().playerId);
    EXPECT_EQ(events, "IOII");
}

TEST_F(CloudAuth, UnknownUserAndWrongPasswordFailAlike) {
    ASSERT_TRUE(SignUp("Miner_2024").Ok());
    svc->SignOut(true);
    auto wrong = SignIn("Miner_2024", "Sunny2024pasS");
    auto unknown = SignIn("Nobody_here");
    ASSERT_FALSE(wrong.Ok());
    ASSERT_FALSE(unknown.Ok());
    for (const auto* r : {&wrong, &unknown}) {
        EXPECT_EQ(r->Error().kind, ErrorKind::Authentication);
        EXPECT_EQ(r->Error().code, ErrorCode::InvalidCredentials);
        EXPECT_TRUE(r->Error().IsRequestFailure());
    }
    EXPECT_EQ(wrong.Error().message, unknown.Error().message);
    EXPECT_FALSE(svc->IsSignedIn());
}

TEST_F(CloudAuth, SignUpRefusals) {
    ASSERT_TRUE(SignUp("Miner_2024").Ok());
    struct Case {
        const char* id;
        std::string user, pass;
        ErrorCode code;
    } cases[] = {
        {"taken", "Miner_2024", kPassword, ErrorCode::UsernameTaken},
        {"taken-other-case", "MINER_2024", kPassword, ErrorCode::UsernameTaken},
        {"short-name", "ab", kPassword, ErrorCode::InvalidUsername},
        {"blank-in-name", "ab cd", kPassword, ErrorCode::InvalidUsername},
        {"weak-password", "Fresh_name", "password", ErrorCode::InvalidPassword},
    };
    for (const auto& c : cases) {
        auto r = SignUp(c.user, c.pass);
        ASSERT_FALSE(r.Ok()) << c.id;
        EXPECT_EQ(r.Error().code, c.code) << c.id;
        EXPECT_TRUE(r.Error().IsAuthentication()) << c.id;
    }
}

// UsernameKey / SameUsername say beforehand what the store does: a second sign-up is refused
// as taken exactly for the names they take for the first one.
TEST_F(CloudAuth, SameUsernameIsTheStoresOwnComparison) {
    struct Case {
        const char* first;
        const char* second;
    } cases[] = {
        {"Good1", "GOOD1"},     {"Good1", "good1"},   {"Good_1", "Good-1"},
        {"Émile1", "émile1"},   {"ÉMILE1", "Émile1"}, {"Straße1", "STRASSE1"},
        {"Kelvin1", "Kelvin1"}, {"Ikea1", "İkea1"},   {"𞤀lice1", "𞤢lice1"},
        {"𐐀bc12", "𐐨bc12"},     {"Abc12", "Abc12"},   {"Alpha1", "alpha1"},
        {"Zulu12", "zulu12"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        // Every row is a pair of names the store takes, so no row can pass by being skipped.
        ASSERT_TRUE(IsValidUsername(c.first) && IsValidUsername(c.second));
        const std::string suffix = "_" + std::to_string(n++);
        const std::string first = std::string(c.first) + suffix;
        const std::string second = std::string(c.second) + suffix;
        ASSERT_TRUE(SignUp(first).Ok());
        auto again = SignUp(second);
        const bool taken = !again.Ok() && again.Error().code == ErrorCode::UsernameTaken;
        EXPECT_EQ(taken, SameUsername(first, second));
        EXPECT_EQ(UsernameKey(first) == UsernameKey(second), SameUsername(first, second));
    }
    // Just outside A-Z: the characters 0x20 apart that are no letters stay apart (names the
    // store refuses, so judged by the comparison alone).
    EXPECT_FALSE(SameUsername("Ab@c1", "Ab`c1"));
    EXPECT_FALSE(SameUsername("Ab[c1", "Ab{c1"));
}

TEST_F(CloudAuth, WalletCredentialsBecomeAnAccount) {
    // A name and password that the keystore rules accept, without any symbol.
    auto r = SignUp("Пётр_2024", "Abcdefg1");
    ASSERT_TRUE(r.Ok()) << r.Error().message;
    svc->SignOut(false);
    EXPECT_TRUE(SignIn("Пётр_2024", "Abcdefg1").Ok());
}

// The new session replaces the old one on the device, and the old one is revoked: its token,
// put back, is refused.
TEST_F(CloudAuth, SignInReplacesTheDevicesSession) {
    auto anon = Anonymous();
    ASSERT_TRUE(anon.Ok());
    std::string anonToken = ReadToken();
    auto up = SignUp("Miner_2024");
    ASSERT_TRUE(up.Ok());
    EXPECT_NE(ReadToken(), anonToken);
    Restart();
    auto resumed = Anonymous();
    ASSERT_TRUE(resumed.Ok());
    EXPECT_EQ(resumed.Value().playerId, up.Value().playerId);

    svc->SignOut(false);
    WriteToken(anonToken);
    Restart();
    auto old = Anonymous();
    ASSERT_FALSE(old.Ok());
    EXPECT_EQ(old.Error().code, ErrorCode::InvalidSessionToken);
}

// A sign-up whose token cannot be stored (a folder in the token file's place) fails as this
// device's own failure and leaves the player signed in to the account of before.
TEST_F(CloudAuth, SignUpWhoseTokenCannotBeStoredKeepsTheSession) {
    auto anon = Anonymous();
    ASSERT_TRUE(anon.Ok());
    Record();
    fs::remove(TokenPath());
    fs::create_directory(TokenPath());
    auto up = SignUp("Miner_2024");
    ASSERT_FALSE(up.Ok());
    EXPECT_TRUE(up.Error().IsLocal()) << up.Error().message;
    EXPECT_EQ(events, "");
    EXPECT_TRUE(svc->IsSignedIn());
    EXPECT_EQ(svc->PlayerId(), anon.Value().playerId);
    EXPECT_TRUE(Scores(0, 10).Ok());
    auto again = Anonymous();
    ASSERT_TRUE(again.Ok());
    EXPECT_EQ(again.Value().playerId, anon.Value().playerId);
}

TEST_F(CloudAuth, PlayerNameUpdate) {
    ASSERT_TRUE(Anonymous().Ok());
    EXPECT_EQ(svc->PlayerName(), "");
    auto r = Rename("Player");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Value(), "Player");
    EXPECT_EQ(svc->PlayerName(), "Player");

    auto bad = Rename("");
    ASSERT_FALSE(bad.Ok());
    EXPECT_EQ(bad.Error().code, ErrorCode::InvalidPlayerName);
    EXPECT_FALSE(bad.Error().IsAuthentication());
    EXPECT_EQ(svc->PlayerName(), "Player");

    Restart();
    ASSERT_TRUE(Anonymous().Ok());
    EXPECT_EQ(svc->PlayerName(), "Player");
}

TEST_F(CloudAuth, PlayerNameUpdateNeedsASignIn) {
    auto r = Rename("Player");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::NotSignedIn);
}

// A listener unsubscribed before the event, or by an earlier listener of the same event, does
// not run.
TEST_F(CloudAuth, ListenersRunInSubscriptionOrderBeforeTheCompletion) {
    std::vector<std::string> order;
    SubscriptionId late = 0;
    svc->Subscribe(AuthEvent::SignedIn, [&] {
        order.push_back("first:" + std::string(svc->IsSignedIn() ? "in" : "out"));
        svc->Unsubscribe(late);
    });
    auto dropped = svc->Subscribe(AuthEvent::SignedIn, [&] { order.push_back("dropped"); });
    svc->Subscribe(AuthEvent::SignedIn, [&] { order.push_back("second"); });
    late = svc->Subscribe(AuthEvent::SignedIn, [&] { order.push_back("late"); });
    svc->Unsubscribe(dropped);
    svc->SignInAnonymously(
        [&](Result<PlayerInfo> r) { order.push_back(r.Ok() ? "completion" : "failed"); });
    while (order.size() < 3) svc->Poll();
    EXPECT_EQ(order, (std::vector<std::string>{"first:in", "second", "completion"}));
}

TEST_F(CloudAuth, CompletionsRunOnlyInsidePollOnTheCallingThread) {
    bool ran = false;
    std::thread::id where;
    svc->SignInAnonymously([&](Result<PlayerInfo>) {
        ran = true;
        where = std::this_thread::get_id();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ran);
    while (!ran) svc->Poll();
    EXPECT_EQ(where, std::this_thread::get_id());
}

}  // namespace
}  // namespace CloudTest
