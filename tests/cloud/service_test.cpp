/*
 * Checks the service's life cycle and its failures: starting, calls made too early, local and
 * network errors, destruction with calls pending, and how completions are delivered. Calls return
 * at once and their completions run later, inside Poll, on the thread that polls. Tests that need
 * several calls in flight therefore queue them first and then poll until a count or a deadline is
 * reached, while the others use the blocking wrappers. Many build a second service beside the one
 * from SetUp to see it before its start or over a folder that cannot be used.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cloud/cloud_fixture.h"

namespace CloudTest {
namespace {

class CloudService : public CloudFixture {};

TEST_F(CloudService, InitialisationStates) {
    // Shares the folder with svc, which SetUp has already started; the state belongs to each
    // service object and not to the folder.
    auto fresh = Make();
    EXPECT_EQ(fresh->State(), ServicesState::Uninitialized);
    // Every call before the start says so, not that nobody is signed in.
    std::vector<CloudError> early;
    // Generic, so that one collector takes results of different types. A call that succeeds adds
    // nothing, which leaves the count short and fails the size check.
    auto keep = [&](auto r) {
        if (!r.Ok()) early.push_back(r.Error());
    };
    fresh->SignInAnonymously([&](Result<PlayerInfo> r) { keep(r); });
    fresh->SignInWithUsernamePassword("Miner_2024", kPassword,
                                      [&](Result<PlayerInfo> r) { keep(r); });
    fresh->SignUpWithUsernamePassword("Miner_2024", kPassword,
                                      [&](Result<PlayerInfo> r) { keep(r); });
    fresh->UpdatePlayerName("Player", [&](Result<std::string> r) { keep(r); });
    fresh->AddPlayerScore("Highscore", 3, {}, [&](Result<LeaderboardEntry> r) { keep(r); });
    fresh->GetScores("Highscore", {}, [&](Result<ScoresPage> r) { keep(r); });
    // The deadline turns a completion that never comes into a failed size check instead of a test
    // that hangs.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (early.size() < 6 && std::chrono::steady_clock::now() < until) fresh->Poll();
    ASSERT_EQ(early.size(), 6u);
    for (const auto& e : early) EXPECT_EQ(e.code, ErrorCode::NotInitialized) << e.message;

    bool done = false;
    fresh->Initialize([&](Result<Done> r) { done = r.Ok(); });
    // The state changes within the call itself, before any Poll. Initialized is checked only after
    // the completion has run.
    EXPECT_EQ(fresh->State(), ServicesState::Initializing);
    while (!done) fresh->Poll();
    EXPECT_EQ(fresh->State(), ServicesState::Initialized);
    EXPECT_TRUE(Init(*fresh).Ok());  // again: no-op success
}

// Constructing a service over a missing folder raises nothing; the failure arrives as the result
// of Initialize, and the state is Uninitialized afterwards.
TEST_F(CloudService, InitialisationFailsForAMissingFolder) {
    EmbeddedCloudOptions o;
    o.folder = folder + "/missing";
    EmbeddedCloudServices s(o);
    auto r = Init(s);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::InitializationFailed);
    EXPECT_EQ(s.State(), ServicesState::Uninitialized);
}

// Failures of this device are told apart from the network's and carry the system's reason:
// the store cannot be opened (a folder where the database should be, a folder nobody may
// write), or the session file cannot be written (a folder where it should be).
TEST_F(CloudService, LocalFailuresAreNamedWithTheirReason) {
    struct Case {
        const char* id;
        const char* folderEntry;  // made a folder before the start
        bool initFails;
        // A failed start has to report this text behind the folder's full path, while the sign-up
        // message only has to contain it.
        const char* reason;
    } cases[] = {
        {"DatabaseIsAFolder", "cloud.db", true, "cloud.db: Is a directory"},
        {"SessionFileIsAFolder", "cloud_session_token", false, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string own = MakeTempDir();
        // A folder in place of the file makes opening it for writing fail, whatever rights the
        // user running the test has.
        fs::create_directory(fs::path(own) / c.folderEntry);
        EmbeddedCloudOptions o;
        o.folder = own;
        EmbeddedCloudServices s(o);
        auto init = Init(s);
        // A blocked database already stops the start. A blocked session file does not, and shows
        // first when the sign-up has a session to store.
        ASSERT_EQ(init.Ok(), !c.initFails);
        if (!init.Ok()) {
            EXPECT_TRUE(init.Error().IsLocal());
            EXPECT_NE(init.Error().message.find(own + "/" + c.reason), std::string::npos)
                << init.Error().message;
        }
        // Runs in both cases. After a failed start the sign-up has to repeat the system's reason,
        // and not merely say that the services are not initialized.
        auto signUp = RunBlocking<PlayerInfo>(
            s, [&](auto d) { s.SignUpWithUsernamePassword("Local_1", kPassword, d); });
        ASSERT_FALSE(signUp.Ok());
        EXPECT_FALSE(signUp.Error().IsAuthentication());
        EXPECT_TRUE(signUp.Error().IsLocal()) << signUp.Error().message;
        EXPECT_NE(signUp.Error().message.find(c.reason), std::string::npos)
            << signUp.Error().message;
        fs::remove_all(own);
    }
    // The network's own failure is no local one, and a start never tried says only that.
    svc->SetReachable(false);
    auto far = SignIn("Local_1");
    EXPECT_FALSE(far.Error().IsLocal());
    auto fresh = Make();
    auto early = RunBlocking<PlayerInfo>(*fresh, [&](auto d) { fresh->SignInAnonymously(d); });
    EXPECT_EQ(early.Error().message, "Cloud services are not initialized.");
    EXPECT_TRUE(early.Error().IsLocal());
}

// A folder the game may not write: the start fails with the system's reason, and so does every
// call after it. Run as another user than the superuser, who may write anywhere.
TEST_F(CloudService, AReadOnlyFolderIsALocalFailureWithItsReason) {
#if defined(__SANITIZE_THREAD__)
    if (::geteuid() == 0)
        GTEST_SKIP() << "the thread sanitizer cannot start the service's worker in a forked child; "
                        "the plain and address-sanitizer builds run this case";
#endif
    const std::string own = MakeTempDir();
    // mkdtemp gives access to the owner alone. Read and search rights for the others let the child
    // reach the folder under its new user, so that it is the missing write right that stops it.
    fs::permissions(own, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    // Only the calling thread exists in the child, so svc has no running worker there. The child
    // builds a service of its own and leaves the inherited one alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, because a process that has given up the superuser may no
        // longer change it. Only the child switches, and the parent keeps the rights it needs to
        // clean up. An ordinary user skips the switch.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        EmbeddedCloudOptions o;
        o.folder = own;
        EmbeddedCloudServices s(o);
        auto init = Init(s);
        auto later = RunBlocking<PlayerInfo>(
            s, [&](auto d) { s.SignInWithUsernamePassword("Local_1", kPassword, d); });
        // A gtest failure recorded in the child would be lost with its memory, so the checks are
        // folded into one value and handed over as the exit code.
        const bool ok =
            !init.Ok() && init.Error().IsLocal() &&
            init.Error().message.find("cannot open " + own + "/cloud.db: Permission denied") !=
                std::string::npos &&
            !later.Ok() && later.Error().IsLocal() &&
            later.Error().message.find("Permission denied") != std::string::npos;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Write permission has to return before the folder can be emptied. This comes ahead of the
    // checks on the child's status, so the folder is removed even when they fail.
    fs::permissions(own, fs::perms::owner_all);
    fs::remove_all(own);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user; 1: wrong failure";
}

TEST_F(CloudService, UnreachableFailsEveryCallAsARequestFailure) {
    // Signs in while the network is still there, so that the test can show below that the failures
    // leave the player signed in.
    ASSERT_TRUE(SignUp("Miner_2024").Ok());
    svc->SetReachable(false);
    std::vector<Result<Done>> results;
    // Queued calls fail as well when they reach the worker.
    std::vector<CloudError> errors;
    auto keep = [&](auto r) {
        if (!r.Ok()) errors.push_back(r.Error());
    };
    svc->Initialize([&](Result<Done> r) { keep(r); });
    svc->SignInAnonymously([&](Result<PlayerInfo> r) { keep(r); });
    svc->SignInWithUsernamePassword("Miner_2024", kPassword,
                                    [&](Result<PlayerInfo> r) { keep(r); });
    svc->SignUpWithUsernamePassword("Other_name", kPassword,
                                    [&](Result<PlayerInfo> r) { keep(r); });
    svc->UpdatePlayerName("Player", [&](Result<std::string> r) { keep(r); });
    svc->AddPlayerScore("Highscore", 3, {}, [&](Result<LeaderboardEntry> r) { keep(r); });
    svc->GetScores("Highscore", {}, [&](Result<ScoresPage> r) { keep(r); });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (errors.size() < 7 && std::chrono::steady_clock::now() < until) svc->Poll();
    // Seven of seven: even Initialize on a service that is already started fails here, although it
    // succeeds as a no-op when the network is reachable.
    ASSERT_EQ(errors.size(), 7u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.kind, ErrorKind::Request);
        EXPECT_EQ(e.code, ErrorCode::NetworkUnreachable);
    }
    EXPECT_EQ(svc->State(), ServicesState::Initialized);
    EXPECT_TRUE(svc->IsSignedIn());

    // Local sign-out still happens.
    svc->SignOut(false);
    // Checked without a Poll in between: the sign-out takes effect within the call.
    EXPECT_FALSE(svc->IsSignedIn());
    svc->SetReachable(true);
    EXPECT_TRUE(Anonymous().Ok());
    // The new anonymous player has no name, and none is left over from the one before.
    EXPECT_EQ(svc->PlayerName(), "");
}

TEST_F(CloudService, UnreachableAtStartLeavesServicesUninitialised) {
    auto fresh = Make();
    fresh->SetReachable(false);
    auto r = Init(*fresh);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::NetworkUnreachable);
    EXPECT_EQ(fresh->State(), ServicesState::Uninitialized);
    // The same object can be started again after a failed attempt; no new service is needed.
    fresh->SetReachable(true);
    EXPECT_TRUE(Init(*fresh).Ok());
}

TEST_F(CloudService, DestroyingWithCallsInFlightDropsTheirCompletions) {
    bool anyRan = false;
    // Generic, so one lambda serves as completion for calls with different result types. It would
    // set the flag for a failure as well as for a success.
    auto mark = [&](auto) { anyRan = true; };
    svc->SignUpWithUsernamePassword("Miner_2024", kPassword, mark);
    for (int i = 0; i < 20; ++i) svc->AddPlayerScore("Highscore", i, {}, mark);
    svc->GetScores("Highscore", {}, mark);
    // Nothing has polled so far, so the completions of all 22 calls are outstanding. Destroying
    // the service has to discard them and not run them, as they could refer to objects that have
    // already gone.
    svc.reset();
    EXPECT_FALSE(anyRan);
    svc = Make();  // the folder still opens
    ASSERT_TRUE(Init(*svc).Ok());
}

TEST_F(CloudService, ThrowingCompletionLeavesTheRestQueued) {
    int ran = 0;
    // The exception leaves through Poll to whoever called it. The second completion has to survive
    // that and run in a later or the same round of polling; if it were dropped, ran would stay 0
    // until the deadline.
    svc->Initialize([](Result<Done>) { throw std::runtime_error("boom"); });
    svc->Initialize([&](Result<Done>) { ++ran; });
    bool thrown = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ran == 0 && std::chrono::steady_clock::now() < until) {
        try {
            svc->Poll();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(ran, 1);
}

TEST_F(CloudService, CompletionMayPollAndCallAgain) {
    int ran = 0;
    // Traced: this completion sets ran to 1 and queues a third call. Its nested Poll then delivers
    // the second and third completions, which bring ran to 3 and end the inner loop.
    svc->Initialize([&](Result<Done>) {
        ++ran;
        // Re-entrant use from inside a completion: a new call and a nested Poll.
        svc->Initialize([&](Result<Done>) { ++ran; });
        while (ran < 3) svc->Poll();
    });
    svc->Initialize([&](Result<Done>) { ++ran; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ran < 3 && std::chrono::steady_clock::now() < until) svc->Poll();
    EXPECT_EQ(ran, 3);
    // One more Poll shows that nothing is delivered twice.
    svc->Poll();
    EXPECT_EQ(ran, 3);
}

TEST(CloudError, ThrowsTheExceptionOfItsKind) {
    CloudError auth{ErrorKind::Authentication, ErrorCode::InvalidCredentials, "no"};
    CloudError req{ErrorKind::Request, ErrorCode::NetworkUnreachable, "down"};
    EXPECT_THROW(ThrowCloudError(auth), AuthenticationException);
    // Code that catches only RequestFailedException therefore receives authentication errors too.
    EXPECT_THROW(ThrowCloudError(auth), RequestFailedException);  // a kind of request failure
    try {
        ThrowCloudError(req);
        // Reached only if ThrowCloudError returned, which it must not do.
        FAIL();
    } catch (const AuthenticationException&) {
        // The derived type has to be caught first; after a handler for its base class this one
        // would never be entered.
        FAIL() << "a request failure is not an authentication error";
    } catch (const RequestFailedException& e) {
        // Pins the number behind NetworkUnreachable, so renumbering the codes fails here.
        EXPECT_EQ(e.ErrorCodeValue(), 1001);
        EXPECT_STREQ(e.what(), "down");
    }
}

}  // namespace
}  // namespace CloudTest
