// Core dumps are off for the game's process, so a crash while a password or a recovery phrase
// is typed writes neither to disk.
#include "app/core_dumps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Lets the process dump core again as far as this process may (the starting point of each
// check, since a test machine often starts with a core limit of 0).
void AllowCoreDumps() {
    rlimit limit{};
    ::getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? 1 << 20 : limit.rlim_max;
    ::setrlimit(RLIMIT_CORE, &limit);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

// The "Max core file size" line of /proc/PID/limits without its label, or nullopt.
std::optional<std::string> CoreLimitOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Max core file size")) {
            std::istringstream fields(line.substr(18));
            std::string soft, hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    }
    return std::nullopt;
}

// In a child, so the test process itself keeps its settings.
TEST(CoreDumps, TheSwitchTurnsBothOff) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AllowCoreDumps();
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) _exit(10);  // the check would be empty
        if (!App::DisableCoreDumps().empty()) _exit(11);
        rlimit limit{};
        ::getrlimit(RLIMIT_CORE, &limit);
        if (limit.rlim_cur != 0) _exit(12);
        if (limit.rlim_max != 0) _exit(13);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: dumpable at start, 11: the switch failed, 12/13: soft/hard core limit not 0, "
           "14: still dumpable";
}

// The program turns them off at start, before any scene runs.
TEST(CoreDumps, TheGameRunsWithoutThem) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kv_core_dumps_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "wait.kvs") << "realtime 30\n";
    const std::string exe = KV_KEEPVALE_EXE, data = (dir / "data").string(),
                      script = (dir / "wait.kvs").string();

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AllowCoreDumps();
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(exe.c_str(), exe.c_str(), "--headless", "--data-dir", data.c_str(), "--script",
                script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::optional<std::string> limit;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        limit = CoreLimitOf(pid);
        if (limit == "0 0") break;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(ended) << "the game ended before it could be looked at";
    EXPECT_EQ(limit, "0 0") << "core file size limit (soft hard) of the running game";
}

}  // namespace
