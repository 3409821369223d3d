// Cost of the embedded cloud service's calls, measured through the public interface: the
// round trip through the worker and Poll(), the Argon2id sign-in, and leaderboard reads/writes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "services/cloud/blocking.h"
#include "services/cloud/embedded_cloud_services.h"

using namespace Services::Cloud;

namespace {

// Runs one call to its end, polling without sleeping, so the figure is the call's own cost.
template <class T, class Start>
Result<T> Spin(ICloudServices& svc, Start start) {
    // An empty optional means the call is still running. The completion writes to it by reference,
    // so this function must not return before the completion has run.
    std::optional<Result<T>> out;
    start(Completion<T>([&out](Result<T> r) { out.emplace(std::move(r)); }));
    while (!out) {
        svc.Poll();
        // Gives the worker thread a chance to run, as this loop never sleeps.
        std::this_thread::yield();
    }
    return std::move(*out);
}

// A service on its own temporary folder, initialized before a benchmark uses it. Members are built
// in declaration order, so folder must stay ahead of svc, whose options read it.
struct Bed {
    Bed() : folder(MakeFolder()), svc(Options(folder)) {
        (void)RunBlocking<Done>(svc, [&](auto d) { svc.Initialize(d); });
    }
    ~Bed() { std::filesystem::remove_all(folder); }
    static std::string MakeFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "kv_cloud_bench_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so t then holds the path of the new folder.
        if (!mkdtemp(t.data())) std::abort();
        return t;
    }
    static EmbeddedCloudOptions Options(const std::string& f) {
        EmbeddedCloudOptions o;
        o.folder = f;
        return o;
    }
    std::string folder;
    EmbeddedCloudServices svc;
};

void BM_InitializeRoundTrip(benchmark::State& state) {
    Bed bed;
    for (auto _ : state) {
        // The constructor has already initialized the service, so this times a repeated call.
        auto r = Spin<Done>(bed.svc, [&](auto d) { bed.svc.Initialize(d); });
        benchmark::DoNotOptimize(r.Ok());
    }
}
BENCHMARK(BM_InitializeRoundTrip);

void BM_SignInWithPassword(benchmark::State& state) {
    Bed bed;
    (void)RunBlocking<PlayerInfo>(bed.svc, [&](auto d) {
        // The account is made once, outside the timed loop, which then only signs in to it.
        bed.svc.SignUpWithUsernamePassword("bench_user", "Bench2024pw", d);
    });
    for (auto _ : state) {
        auto r = Spin<PlayerInfo>(bed.svc, [&](auto d) {
            bed.svc.SignInWithUsernamePassword("bench_user", "Bench2024pw", d);
        });
        if (!r.Ok()) state.SkipWithError(r.Error().message.c_str());
    }
}
BENCHMARK(BM_SignInWithPassword)->Unit(benchmark::kMillisecond);

void BM_AddPlayerScore(benchmark::State& state) {
    Bed bed;
    (void)RunBlocking<PlayerInfo>(bed.svc, [&](auto d) { bed.svc.SignInAnonymously(d); });
    double score = 0;
    auto meta = ScoreMetadata::FromFields({{"PlayerName", "bench"}, {"WalletID", "5Grw"}});
    for (auto _ : state) {
        // The score rises by one on each pass (1, 2, 3), so every submission beats the one before
        // it.
        auto r = Spin<LeaderboardEntry>(
            bed.svc, [&](auto d) { bed.svc.AddPlayerScore("Highscore", ++score, meta, d); });
        if (!r.Ok()) state.SkipWithError(r.Error().message.c_str());
    }
}
BENCHMARK(BM_AddPlayerScore)->Unit(benchmark::kMicrosecond);

void BM_GetTop100(benchmark::State& state) {
    Bed bed;
    // Fills the board with 150 submissions, more than the 100 that are read back. Multiplying by 7
    // modulo 101 scatters the scores: i = 14 gives 98, i = 15 gives 4. The first 101 values are
    // all different, and the last 49 repeat earlier ones, so the board also has ties.
    for (int i = 0; i < 150; ++i) {
        bed.svc.SignOut(true);
        (void)RunBlocking<PlayerInfo>(bed.svc, [&](auto d) { bed.svc.SignInAnonymously(d); });
        (void)RunBlocking<LeaderboardEntry>(
            bed.svc, [&](auto d) { bed.svc.AddPlayerScore("Highscore", i * 7 % 101, {}, d); });
    }
    for (auto _ : state) {
        auto r = Spin<ScoresPage>(bed.svc, [&](auto d) {
            bed.svc.GetScores("Highscore", GetScoresOptions{0, 100, true}, d);
        });
        if (!r.Ok()) state.SkipWithError(r.Error().message.c_str());
    }
}
BENCHMARK(BM_GetTop100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
