// The chain client's log output on the console.
#include "game/logging/log_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "services/logging/chain_trace_bridge.h"
#include "services/logging/logger.h"

namespace {

using Engine::Logging::Log;
using Engine::Logging::LogEventLevel;

// Log is reached through static calls, so a logger set by one test would still be there for the
// next. The reset on both sides keeps the tests independent, above all the one that expects
// silence before a LogManager exists.
class LogManagerTest : public ::testing::Test {
protected:
    LogManagerTest() { Log::Reset(); }
    // This body runs before the engine member is destroyed, so the reset happens while the console
    // still exists.
    ~LogManagerTest() override { Log::Reset(); }

    void AddLogManager() {
        engine.CreateObject("LogManager").AddComponent<Assets::Scripts::Logging::LogManager>();
    }
    std::vector<Engine::LogLine> Lines() { return engine.console().Lines(); }

    Engine::Engine engine;
};

TEST_F(LogManagerTest, WarningAndAboveBecomeOnePrefixedInfoLine) {
    AddLogManager();
    engine.console().ClearLines();
    // Of the four writes below, the Warning and the Error are expected on the console. The string
    // property comes out in quotes and the number bare: "node" and 3.
    Log::Write(LogEventLevel::Warning, "Lost {Peer} after {Tries} tries",
               {{"Peer", "node"}, {"Tries", 3}});
    Log::Write(LogEventLevel::Information, "connected");
    Log::Write(LogEventLevel::Debug, "frame");
    Log::Write(LogEventLevel::Error, "Socket closed", {}, "std::runtime_error: broken pipe");
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "[Kore API] Lost \"node\" after 3 tries");
    EXPECT_EQ(lines[1].level, Engine::LogLevel::Info);
    // The whole text is compared, so the exception text passed with the error must not appear in
    // the line.
    EXPECT_EQ(lines[1].text, "[Kore API] Socket closed");
}

TEST_F(LogManagerTest, NothingReachesTheConsoleBeforeALogManager) {
    Log::Write(LogEventLevel::Fatal, "early");
    EXPECT_FALSE(engine.console().Contains("[Kore API] early"));
}

TEST_F(LogManagerTest, ASecondLogManagerReplacesTheLogger) {
    AddLogManager();
    AddLogManager();
    engine.console().ClearLines();
    Log::Write(LogEventLevel::Warning, "once");
    // Two loggers active side by side would make this count 2.
    EXPECT_EQ(engine.console().Count("[Kore API] once"), 1);
}

TEST_F(LogManagerTest, ChainTraceLinesAreWrittenAsTheyStand) {
    AddLogManager();
    engine.console().ClearLines();
    // The braces must come through untouched, since a trace line is finished text and not a
    // template.
    Engine::Logging::ChainTraceBridge{}.Trace(LogEventLevel::Warning, "reply {id} late");
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Info, "[Kore API] reply {id} late"));
}

TEST_F(LogManagerTest, TheLoggerOutlivesItsLogManager) {
    AddLogManager();
    engine.Destroy(*engine.Find("LogManager"));
    // Gives the engine a frame after the Destroy call before the logger is tried again.
    engine.Tick(1.0f / 60);
    engine.console().ClearLines();
    Log::Write(LogEventLevel::Warning, "still here");
    EXPECT_TRUE(engine.console().Contains("[Kore API] still here"));
}

}  // namespace
