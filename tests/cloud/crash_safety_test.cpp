// A child process signs players up and uploads scores, reporting each write through a pipe only
// after its completion ran; it is killed at a random moment. Every reported write must be in
// the database afterwards, and the database must be intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "cloud/cloud_fixture.h"

namespace CloudTest {
namespace {

// A kill leaves either the whole line in the pipe or nothing of it, so the parent never parses
// half a record. Exit code 3 makes the parent's status check fail.
void Report(int fd, const std::string& line) {
    std::string l = line + "\n";  // shorter than PIPE_BUF, so written whole
    if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) _exit(3);
}

// Leaves only through _exit, so the forked copy never returns into gtest or runs the exit handlers
// inherited from the parent. Code 0 means all 200 players were done before the kill, 2 that a
// service call failed.
[[noreturn]] void RunChild(const std::string& folder, int round, int fd) {
    EmbeddedCloudOptions o;
    o.folder = folder;
    EmbeddedCloudServices s(o);
    if (!RunBlocking<Done>(s, [&](auto d) { s.Initialize(d); }).Ok()) _exit(2);
    for (int i = 0; i < 200; ++i) {
        // Round 2 and player 7 give "r2u7". The round is part of the name because all rounds share
        // one folder, where a repeated name would meet an existing account.
        std::string name = "r" + std::to_string(round) + "u" + std::to_string(i);
        auto up = RunBlocking<PlayerInfo>(
            s, [&](auto d) { s.SignUpWithUsernamePassword(name, kPassword, d); });
        if (!up.Ok()) _exit(2);
        Report(fd, "U " + name + " " + up.Value().playerId);
        // Several uploads in flight at once, each reported from its own completion.
        int pending = 0;
        for (int k = 1; k <= 5; ++k) {
            // Player 3 uploads 31, 32, 33, 34 and 35: each score beats the one before, so every
            // upload changes the stored entry.
            double score = i * 10 + k;
            ++pending;
            std::string id = up.Value().playerId;
            s.AddPlayerScore(
                "Highscore", score,
                ScoreMetadata::FromFields({{"PlayerName", name}, {"WalletID", "5Grw"}}),
                [&, id, score](Result<LeaderboardEntry> r) {
                    if (!r.Ok()) _exit(2);
                    Report(fd, "S " + id + " " + std::to_string(static_cast<long>(score)));
                    --pending;
                });
        }
        // The completions run inside Poll on this thread, so pending can be a plain int. They hold
        // a reference to it, so the loop has to see all five finish before pending goes out of
        // scope.
        while (pending > 0) {
            s.Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    _exit(0);
}

// Reads up to end of file, which comes only once no write end is open. The parent therefore closes
// its own copy right after the fork, and the child's goes with the process. What the child wrote
// before dying stays readable in the pipe.
std::string ReadPipe(int fd) {
    std::string all;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
}

TEST(CloudCrashSafety, AcknowledgedWritesSurviveSigkill) {
    std::string folder = MakeTempDir();
    // A fixed seed repeats the same delays on each run; where in its writes the child is hit still
    // varies.
    std::mt19937 rng(20270101);
    std::uniform_int_distribution<int> delayMs(100, 700);
    // Both maps live across the rounds, so each round also checks what earlier rounds reported.
    std::map<std::string, std::string> users;  // user name -> player id
    std::map<std::string, long> best;          // player id -> best acknowledged score
    for (int round = 0; round < 5; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // No SQLite connection is open in the parent at this point, as each round closes its own
        // at the end of the loop body. SQLite connections must not be carried across a fork.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunChild(folder, round, fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Either the signal ended the child or it had already finished with 0. Exit codes 2 and 3
        // stop the test here.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "child failed with status " << status;
        std::istringstream lines(ReadPipe(fds[0]));
        ::close(fds[0]);
        std::string kind, a, b;
        while (lines >> kind >> a >> b) {
            // "U r0u3 ID" sets users["r0u3"] to ID, and "S ID 34" raises best[ID] to at least 34.
            // A missing entry starts at 0, below the lowest score of 1, and the maximum makes the
            // order of the reports irrelevant.
            if (kind == "U") users[a] = b;
            if (kind == "S") best[a] = std::max(best[a], std::stol(b));
        }

        // Opened directly through SQLite, without the service. Leaving out the create flag makes a
        // missing database an error instead of a new empty one, and write access lets SQLite
        // recover what the killed process left unfinished.
        sqlite3* raw = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2((folder + "/cloud.db").c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
        auto query = [&](const char* sql, const std::string& arg) {
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql, -1, &st, nullptr), SQLITE_OK);
            std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(st, &sqlite3_finalize);
            if (!arg.empty()) sqlite3_bind_text(st, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
            std::string out;
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)) {
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            }
            return out;
        };
        EXPECT_EQ(query("PRAGMA integrity_check", ""), "ok") << "round " << round;
        for (const auto& [name, id] : users) {
            EXPECT_EQ(query("SELECT id FROM accounts WHERE username = ?1", name), id)
                << "round " << round << " lost account " << name;
        }
        for (const auto& [id, score] : best) {
            std::string stored = query(
                "SELECT score FROM scores WHERE leaderboard_id = 'Highscore' AND "
                "account_id = ?1",
                id);
            // Fatal, because std::stod throws on an empty string.
            ASSERT_FALSE(stored.empty()) << "round " << round << " lost the score of " << id;
            // At least, not equal: the child may die after a write was stored but before it was
            // reported. With 34 reported and 35 stored, nothing was lost.
            EXPECT_GE(std::stod(stored), static_cast<double>(score)) << "round " << round;
        }
    }
    RecordProperty("acknowledged_accounts", static_cast<int>(users.size()));
    // Without any report the loops above would have checked nothing and passed.
    EXPECT_GT(users.size(), 0u) << "the child never got a write acknowledged";
    EXPECT_GT(best.size(), 0u);

    // The service itself still opens the folder and knows an acknowledged account.
    {
        EmbeddedCloudOptions o;
        o.folder = folder;
        EmbeddedCloudServices s(o);
        ASSERT_TRUE(RunBlocking<Done>(s, [&](auto d) { s.Initialize(d); }).Ok());
        const auto& [name, id] = *users.begin();
        auto in = RunBlocking<PlayerInfo>(
            s, [&](auto d) { s.SignInWithUsernamePassword(name, kPassword, d); });
        ASSERT_TRUE(in.Ok()) << in.Error().message;
        EXPECT_EQ(in.Value().playerId, id);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace CloudTest
