// A small world for the backend calls: an engine with the HTTP client installed, a caller
// component to run routines on, and a loopback cpp-httplib server whose answer each case sets.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/routine.h"
#include "game/platform/http.h"
#include "http/support/loopback.h"

namespace BackendTest {

struct Caller : Engine::Component {};

// What the loopback server answers; status 0 means nothing listens (connection refused).
struct ServerAnswer {
    int status = 200;
    std::string body;
};

// The request the server last received.
struct Received {
    std::string path;
    std::string body;
    std::string contentType;
    std::string authorization;
};

// Console lines as "[info] text" / "[warning] text" / "[error] text".
inline std::vector<std::string> Lines(const Engine::Console& console) {
    std::vector<std::string> out;
    for (const auto& l : console.Lines())
        out.push_back(std::string("[") + Engine::Console::LevelName(l.level) + "] " + l.text);
    return out;
}

// Expected lines; one ending in '*' matches any line that starts with the text before it.
inline void ExpectLines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (!want[i].empty() && want[i].back() == '*') {
            const std::string prefix = want[i].substr(0, want[i].size() - 1);
            EXPECT_TRUE(got[i].starts_with(prefix)) << got[i] << " vs " << want[i];
            EXPECT_GT(got[i].size(), prefix.size()) << "no error text in " << got[i];
        } else {
            EXPECT_EQ(got[i], want[i]);
        }
    }
}

class BackendWorld {
public:
    BackendWorld() {
        engine.console().SetCapture(true);
        Game::Platform::InstallHttp(engine);
        caller = &engine.CreateObject("Caller").AddComponent<Caller>();
        server.Server().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            received_.push_back({req.path, req.body, req.get_header_value("Content-Type"),
                                 req.get_header_value("Authorization")});
            res.status = answer_.status;
            res.set_content(answer_.body, "application/json");
        });
        // One request per connection, so stopping the server never waits for an idle one.
        server.Server().set_keep_alive_max_count(1);
        server.Start();
    }

    // Points the three base URLs at the server, or at a closed port for status 0.
    void Answer(ServerAnswer a) {
        {
            std::lock_guard lock(mutex_);
            answer_ = std::move(a);
        }
        const int port = answer_.status == 0 ? TestHttp::ClosedPort() : server.Port();
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        Game::Platform::SetBackendUrls(engine, {base, base, base});
    }

    // Starts the routine on the caller and runs frames until it has ended.
    void Run(Engine::Routine routine) {
        const Engine::RoutineHandle h = caller->StartRoutine(std::move(routine));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (engine.scheduler().IsRunning(h.id)) {
            engine.Tick(1.0f / 60.0f);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "routine did not end";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<Received> Requests() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    Engine::Engine engine;
    Caller* caller = nullptr;
    TestHttp::ServerThread<httplib::Server> server;

private:
    std::mutex mutex_;
    ServerAnswer answer_;
    std::vector<Received> received_;
};

}  // namespace BackendTest
