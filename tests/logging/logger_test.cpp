/*
 * Exercises the logging layer from configuration to sink. Most tests build a logger with a
 * recording sink, install it as the global one, write through the global entry point, the logger
 * itself or the chain trace bridge, and then compare what arrived. The global logger is state
 * shared by all these tests, so the fixture resets it before and after each one. Template
 * rendering is also checked directly, without any sink.
 */
#include "services/logging/logger.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "services/logging/chain_trace_bridge.h"

using namespace Engine::Logging;

namespace {

// Records what reaches it.
class RecordingSink final : public ILogEventSink {
public:
    // Renders at once and keeps plain copies. The three lists grow together, so one index
    // describes one event in all of them.
    void Emit(const LogEvent& e) override {
        levels.push_back(e.level);
        messages.push_back(e.RenderMessage());
        exceptions.push_back(e.exception);
    }
    std::vector<LogEventLevel> levels;
    std::vector<std::string> messages;
    std::vector<std::string> exceptions;
};

class LoggingTest : public ::testing::Test {
protected:
    // Reset on both sides, so a logger left by other code cannot affect a test, nor one from here
    // affect what runs later.
    void SetUp() override { Log::Reset(); }
    void TearDown() override { Log::Reset(); }

    // Installs a logger with a single sink and returns that sink. The caller shares ownership, so
    // the messages can still be read after the logger has been replaced or reset.
    std::shared_ptr<RecordingSink> InstallLogger(
        LogEventLevel minimum, LogEventLevel sinkMinimum = LogEventLevel::Verbose) {
        auto sink = std::make_shared<RecordingSink>();
        LoggerConfiguration config;
        config.MinimumLevel.Is(minimum);
        config.WriteTo.Sink(sink, sinkMinimum);
        Log::SetLogger(config.CreateLogger());
        return sink;
    }
};

TEST_F(LoggingTest, MinimumLevelsOfLoggerAndSink) {
    const auto sink = InstallLogger(LogEventLevel::Warning);
    // Walks the levels by number and writes each level's name as its message, so the expected list
    // shows directly which ones passed.
    for (int l = 0; l <= static_cast<int>(LogEventLevel::Fatal); ++l)
        Log::Write(static_cast<LogEventLevel>(l), LevelName(static_cast<LogEventLevel>(l)));
    EXPECT_EQ(sink->messages, (std::vector<std::string>{"Warning", "Error", "Fatal"}));

    // A sink's own minimum applies on top of the logger's.
    auto strict = std::make_shared<RecordingSink>();
    auto lenient = std::make_shared<RecordingSink>();
    LoggerConfiguration config;
    // The error passes both minimums, the information line only the logger's, and the verbose line
    // neither. So strict holds one message and lenient two.
    config.MinimumLevel.Debug().WriteTo.Sink(strict, LogEventLevel::Error);
    config.WriteTo.Sink(lenient);
    const auto logger = config.CreateLogger();
    logger->Verbose("v");
    logger->Information("i");
    logger->Error("e");
    EXPECT_EQ(strict->messages, std::vector<std::string>{"e"});
    EXPECT_EQ(lenient->messages, (std::vector<std::string>{"i", "e"}));
    EXPECT_FALSE(logger->IsEnabled(LogEventLevel::Verbose));
}

TEST_F(LoggingTest, DefaultAndResetLoggersWriteNowhere) {
    EXPECT_FALSE(Log::GetLogger()->IsEnabled(LogEventLevel::Fatal));
    Log::Write(LogEventLevel::Fatal, "into the void");  // must be harmless
    const auto sink = InstallLogger(LogEventLevel::Verbose);
    Log::Reset();
    Log::Write(LogEventLevel::Error, "after reset");
    // The sink had been installed with the lowest minimum, so only the reset can have kept the
    // message from it.
    EXPECT_TRUE(sink->messages.empty());
}

TEST_F(LoggingTest, ReplacedLoggerReceivesNothingMore) {
    const auto first = InstallLogger(LogEventLevel::Warning);
    // Made once and used across both loggers: the bridge has to look up the current logger on each
    // call, not hold on to the one it first saw.
    const ChainTraceBridge bridge;
    bridge.Trace(LogEventLevel::Warning, "one");
    const auto second = InstallLogger(LogEventLevel::Warning);
    bridge.Trace(LogEventLevel::Warning, "two");
    EXPECT_EQ(first->messages, std::vector<std::string>{"one"});
    EXPECT_EQ(second->messages, std::vector<std::string>{"two"});
}

TEST_F(LoggingTest, TemplateRendering) {
    // The order matters for the numbered holes: {0} is Name and {1} is Count.
    const std::vector<LogProperty> props = {{"Name", "Kore"},
                                            {"Count", 3},
                                            {"Ratio", 0.25},
                                            {"Ok", true},
                                            {"Nothing", nullptr},
                                            {"Quote", "say \"hi\""},
                                            {"Big", std::uint64_t{18446744073709551615u}}};
    struct Case {
        const char* tmpl;
        const char* rendered;
    };
    // Strings are quoted unless the hole has the l format. A width of 4 pads on the left and -4 on
    // the right. Doubled braces become single ones, and whatever is not a valid hole, or names no
    // property, stays as written, so raw JSON passes through unchanged.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"Hello {Name}", "Hello \"Kore\""},
        {"Hello {Name:l}", "Hello Kore"},
        {"{Count} blocks, {Ratio} done, {Ok}, {Nothing}", "3 blocks, 0.25 done, True, null"},
        {"{@Name} and {$Count}", "\"Kore\" and 3"},
        {"[{Count,4}] [{Count,-4}]", "[   3] [3   ]"},
        {"{Quote}", "\"say \\\"hi\\\"\""},
        {"{Big}", "18446744073709551615"},
        {"{0} then {1}", "\"Kore\" then 3"},
        {"{{literal}} {{Name}}", "{literal} {Name}"},
        {"{Missing} stays", "{Missing} stays"},
        {"{not a hole} {Name", "{not a hole} {Name"},
        {"{Count,x} {}", "{Count,x} {}"},
        {"close } alone", "close } alone"},
        {"{\"jsonrpc\":\"2.0\"}", "{\"jsonrpc\":\"2.0\"}"},
    };
    for (const Case& c : cases) EXPECT_EQ(RenderTemplate(c.tmpl, props), c.rendered) << c.tmpl;
    // With no properties at all, index 0 is out of range, and the hole stays too.
    EXPECT_EQ(RenderTemplate("{0}", {}), "{0}");
}

TEST_F(LoggingTest, SinkGetsRenderedMessageAndSeparateFailure) {
    const auto sink = InstallLogger(LogEventLevel::Warning);
    Log::GetLogger()->Error("Lost {Url} after {Tries} tries",
                            {{"Url", "wss://node/dot"}, {"Tries", 2}}, "socket closed");
    ASSERT_EQ(sink->messages.size(), 1u);
    EXPECT_EQ(sink->messages[0], "Lost \"wss://node/dot\" after 2 tries");
    // The failure text travels beside the message and is not added to it.
    EXPECT_EQ(sink->exceptions[0], "socket closed");
    EXPECT_EQ(sink->levels[0], LogEventLevel::Error);
}

TEST_F(LoggingTest, BridgeWritesTheChainClientsTextExactly) {
    std::vector<std::string> lines;
    LoggerConfiguration config;
    config.MinimumLevel.Warning().WriteTo.Function(
        [&](LogEventLevel, const std::string& text) { lines.push_back("[Kore API] " + text); });
    Log::SetLogger(config.CreateLogger());

    const auto trace = ChainTraceBridge::AsFunction();
    trace(LogEventLevel::Information, "connected");  // below the minimum
    // The bridge must not treat this text as a template: {{x}} keeps both pairs of braces, where
    // rendering would have left {x}.
    trace(LogEventLevel::Warning, R"(rpc {"id":1} {Name} {{x}})");
    // The failure text does not reach a function sink, so only the word failed is expected below.
    ChainTraceBridge{}.Trace(LogEventLevel::Error, "failed", "timeout");
    EXPECT_EQ(lines, (std::vector<std::string>{R"([Kore API] rpc {"id":1} {Name} {{x}})",
                                               "[Kore API] failed"}));
}

TEST_F(LoggingTest, ThrowingSinkDoesNotReachTheWriterOrOtherSinks) {
    class Throwing final : public ILogEventSink {
    public:
        void Emit(const LogEvent&) override { throw std::runtime_error("sink broke"); }
    };
    auto after = std::make_shared<RecordingSink>();
    LoggerConfiguration config;
    // The throwing sink is added first, so the recording one gets its messages only if the
    // exception is caught separately for each sink.
    config.WriteTo.Sink(std::make_shared<Throwing>());
    config.WriteTo.Sink(after);
    Log::SetLogger(config.CreateLogger());
    EXPECT_NO_THROW(Log::Write(LogEventLevel::Warning, "survives"));
    EXPECT_NO_THROW(Log::GetLogger()->Warning("again"));
    EXPECT_EQ(after->messages, (std::vector<std::string>{"survives", "again"}));
    // A null sink is refused while configuring, before any event could reach it.
    EXPECT_THROW(config.WriteTo.Sink(nullptr), std::invalid_argument);
}

}  // namespace
