#include <gtest/gtest.h>

#include "cloud/cloud_fixture.h"

namespace CloudTest {
namespace {

class CloudService : public CloudFixture {};

TEST_F(CloudService, InitialisationStates) {
    auto fresh = Make();
    EXPECT_EQ(fresh->State(), ServicesState::Uninitialized);
    auto early = RunBlocking<PlayerInfo>(*fresh, [&](auto d) { fresh->SignInAnonymously(d); });
    ASSERT_FALSE(early.Ok());
    EXPECT_EQ(early.Error().code, ErrorCode::NotInitialized);

    bool done = false;
    fresh->Initialize([&](Result<Done> r) { done = r.Ok(); });
    EXPECT_EQ(fresh->State(), ServicesState::Initializing);
    while (!done) fresh->Poll();
    EXPECT_EQ(fresh->State(), ServicesState::Initialized);
    EXPECT_TRUE(Init(*fresh).Ok());  // again: no-op success
}

TEST_F(CloudService, InitialisationFailsForAMissingFolder) {
    EmbeddedCloudOptions o;
    o.folder = folder + "/missing";
    EmbeddedCloudServices s(o);
    auto r = Init(s);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::InitializationFailed);
    EXPECT_EQ(s.State(), ServicesState::Uninitialized);
}

TEST_F(CloudService, UnreachableFailsEveryCallAsARequestFailure) {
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
    ASSERT_EQ(errors.size(), 7u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.kind, ErrorKind::Request);
        EXPECT_EQ(e.code, ErrorCode::NetworkUnreachable);
    }
    EXPECT_EQ(svc->State(), ServicesState::Initialized);
    EXPECT_TRUE(svc->IsSignedIn());

    // Local sign-out still happens.
    svc->SignOut(false);
    EXPECT_FALSE(svc->IsSignedIn());
    svc->SetReachable(true);
    EXPECT_TRUE(Anonymous().Ok());
    EXPECT_EQ(svc->PlayerName(), "");
}

TEST_F(CloudService, UnreachableAtStartLeavesServicesUninitialised) {
    auto fresh = Make();
    fresh->SetReachable(false);
    auto r = Init(*fresh);
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.Error().code, ErrorCode::NetworkUnreachable);
    EXPECT_EQ(fresh->State(), ServicesState::Uninitialized);
    fresh->SetReachable(true);
    EXPECT_TRUE(Init(*fresh).Ok());
}

TEST_F(CloudService, DestroyingWithCallsInFlightDropsTheirCompletions) {
    bool anyRan = false;
    auto mark = [&](auto) { anyRan = true; };
    svc->SignUpWithUsernamePassword("Miner_2024", kPassword, mark);
    for (int i = 0; i < 20; ++i) svc->AddPlayerScore("Highscore", i, {}, mark);
    svc->GetScores("Highscore", {}, mark);
    svc.reset();
    EXPECT_FALSE(anyRan);
    svc = Make();  // the folder still opens
    ASSERT_TRUE(Init(*svc).Ok());
}

TEST_F(CloudService, ThrowingCompletionLeavesTheRestQueued) {
    int ran = 0;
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
    svc->Poll();
    EXPECT_EQ(ran, 3);
}

TEST(CloudError, ThrowsTheExceptionOfItsKind) {
    CloudError auth{ErrorKind::Authentication, ErrorCode::InvalidCredentials, "no"};
    CloudError req{ErrorKind::Request, ErrorCode::NetworkUnreachable, "down"};
    EXPECT_THROW(ThrowCloudError(auth), AuthenticationException);
    EXPECT_THROW(ThrowCloudError(auth), RequestFailedException);  // a kind of request failure
    try {
        ThrowCloudError(req);
        FAIL();
    } catch (const AuthenticationException&) {
        FAIL() << "a request failure is not an authentication error";
    } catch (const RequestFailedException& e) {
        EXPECT_EQ(e.ErrorCodeValue(), 1001);
        EXPECT_STREQ(e.what(), "down");
    }
}

}  // namespace
}  // namespace CloudTest
