// Shared set-up for the cloud service tests: a temporary persistent folder, a settable clock
// and blocking wrappers around the asynchronous calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "services/cloud/blocking.h"
#include "services/cloud/embedded_cloud_services.h"

namespace CloudTest {

using namespace Services::Cloud;
namespace fs = std::filesystem;

// mkdtemp overwrites the six X characters in place, so it needs the string's own writable buffer,
// and tmpl then holds the real path. The caller owns the new folder and has to remove it.
inline std::string MakeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kv_cloud_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

// Default for both SignUp and SignIn, so a test that names only the user gets a matching pair.
inline constexpr const char* kPassword = "Sunny2024pass";

class CloudFixture : public ::testing::Test {
protected:
    // The folder has to exist before Make, which copies its path into the options. If the start
    // fails, the fatal assertion makes gtest skip the test body.
    void SetUp() override {
        folder = MakeTempDir();
        svc = Make();
        ASSERT_TRUE(Init(*svc).Ok());
    }
    // The service is destroyed before its folder is deleted, so it never runs over files that have
    // gone.
    void TearDown() override {
        svc.reset();
        fs::remove_all(folder);
    }

    // Returns a service that has not been started; the caller still has to run Init on it. The
    // clock captures this fixture and reads nowMs at each call, so Advance also moves the time of
    // services that already exist, and the fixture has to outlive them.
    std::unique_ptr<EmbeddedCloudServices> Make() {
        EmbeddedCloudOptions o;
        o.folder = folder;
        o.clock = [this] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs.load()));
        };
        return std::make_unique<EmbeddedCloudServices>(std::move(o));
    }
    // Replaces the service by a fresh one over the same folder (a restart of the game).
    void Restart() {
        // Resetting first ends the old service before the new one is built. Assigning Make()
        // directly would have both alive over the same folder for a moment.
        svc.reset();
        svc = Make();
        ASSERT_TRUE(Init(*svc).Ok());
    }
    // Moves the clock without waiting: Advance of 2 hours adds 7,200,000 ms to nowMs.
    void Advance(std::chrono::hours h) {
        nowMs += std::chrono::duration_cast<std::chrono::milliseconds>(h).count();
    }

    // Takes the service as a parameter, so tests can start one of their own beside svc.
    static Result<Done> Init(ICloudServices& s) {
        return RunBlocking<Done>(s, [&](auto done) { s.Initialize(done); });
    }
    Result<PlayerInfo> Anonymous() {
        return RunBlocking<PlayerInfo>(*svc, [&](auto done) { svc->SignInAnonymously(done); });
    }
    Result<PlayerInfo> SignUp(const std::string& user, const std::string& pass = kPassword) {
        return RunBlocking<PlayerInfo>(
            *svc, [&](auto done) { svc->SignUpWithUsernamePassword(user, pass, done); });
    }
    Result<PlayerInfo> SignIn(const std::string& user, const std::string& pass = kPassword) {
        return RunBlocking<PlayerInfo>(
            *svc, [&](auto done) { svc->SignInWithUsernamePassword(user, pass, done); });
    }
    Result<std::string> Rename(const std::string& name) {
        return RunBlocking<std::string>(*svc,
                                        [&](auto done) { svc->UpdatePlayerName(name, done); });
    }
    Result<LeaderboardEntry> AddScore(double score, ScoreMetadata meta = {},
                                      const std::string& board = "Highscore") {
        return RunBlocking<LeaderboardEntry>(
            *svc, [&](auto done) { svc->AddPlayerScore(board, score, meta, done); });
    }
    Result<ScoresPage> Scores(int offset, int limit, bool metadata = true,
                              const std::string& board = "Highscore") {
        return RunBlocking<ScoresPage>(*svc, [&](auto done) {
            svc->GetScores(board, GetScoresOptions{offset, limit, metadata}, done);
        });
    }
    // Lets every queued call (such as a sign-out's worker step) finish and polls its completion.
    void Drain() { ASSERT_TRUE(Init(*svc).Ok()); }

    fs::path TokenPath() const { return fs::path(folder) / "cloud_session_token"; }
    fs::path DbPath() const { return fs::path(folder) / "cloud.db"; }

    std::string folder;
    // Fixed starting time, so results do not depend on the machine's clock. Atomic, because a
    // service may read the clock on another thread while a test advances it.
    std::atomic<std::int64_t> nowMs{1'800'000'000'000};
    // Declared last and so destroyed first: folder and nowMs, which the clock reads, are still
    // there while the service shuts down.
    std::unique_ptr<EmbeddedCloudServices> svc;
};

}  // namespace CloudTest
