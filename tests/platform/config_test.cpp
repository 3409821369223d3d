/*
 * Runs the settings loader on small JSON files and checks which values it keeps, which fall back
 * to defaults and how many console lines result. Each test builds its own engine, so the line
 * counts start from an empty console. A refused value costs only itself: the other keys in the
 * same file still take effect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "game/platform/config.h"
#include "game/platform/http.h"

namespace {
std::filesystem::path TempFile(const std::string& text) {
    // The process id keeps test programs running at the same time apart. Within one process every
    // call overwrites the same config.json, so load the returned path before calling again.
    auto dir = std::filesystem::temp_directory_path() / ("kv-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / "config.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller can read it.
    std::ofstream(p) << text;
    return p;
}
}  // namespace

TEST(InstallationSettings, DefaultsPointAtLocalStandInAndDevAccount) {
    Engine::Engine e;
    auto s = Game::Platform::LoadAppSettings(e.console(), "/nonexistent/config.json");
    EXPECT_EQ(s.backend.ApiBaseUrl, "http://127.0.0.1:8085");
    EXPECT_EQ(s.devAccountMiniSecret,
              "0xe5be9a5092b81bca64be81d212e7f2f9eba183bb7a90954f7b76361f6edb5c0a");
    EXPECT_TRUE(e.console().Lines().empty()) << "a missing file is not a problem";
}

TEST(InstallationSettings, AcceptsHttpsAndLoopbackAndRefusesPlainRemoteUrls) {
    Engine::Engine e;
    auto p = TempFile(R"({"apiBaseUrl":"https://api.example.org","productPageBaseUrl":"http://api.example.org",
        "productPageStagingBaseUrl":"http://localhost:9000","chainNodeUrl":"ws://example.org/dot"})");
    auto s = Game::Platform::LoadAppSettings(e.console(), p);
    EXPECT_EQ(s.backend.ApiBaseUrl, "https://api.example.org");
    EXPECT_EQ(s.backend.ProductPageBaseUrl, "http://127.0.0.1:8085");
    EXPECT_EQ(s.backend.ProductPageStagingBaseUrl, "http://localhost:9000");
    EXPECT_EQ(s.chainNodeUrl, "wss://127.0.0.1:9944/dot");
    // One line for each refused value: the http product page and the ws chain node, both on remote
    // hosts.
    EXPECT_EQ(e.console().Lines().size(), 2u);
    Game::Platform::InstallAppSettings(e, s);
    // Reads the value back through a call that is given neither the engine nor the settings, so it
    // passes only if the install step published them.
    EXPECT_EQ(Game::Platform::BackendUrls().ApiBaseUrl, "https://api.example.org");
}

TEST(InstallationSettings, ChainNodeUrlMustBeSecureExceptOnLoopback) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"wss://node.example.org/dot", true},
        {"wss://node.example.org:9944/dot", true},
        {"wss://node.example.org", true},
        {"ws://127.0.0.1:9944/dot", true},
        {"ws://localhost:9944", true},
        {"ws://[::1]:9944/dot", true},
        {"ws://example.org/dot", false},
        {"ws://10.0.0.1:9944/dot", false},
        {"https://node.example.org/dot", false},
        {"wss://", false},
        {"wss:///dot", false},
        {"wss://user@node.example.org/dot", false},
        {"wss://node.example.org:99999/dot", false},
        {"node.example.org/dot", false},
        {"", false},
        // The scheme is case-insensitive, as in any URL; the loopback rule still holds.
        {"WSS://node.example.org/dot", true},
        {"Wss://node.example.org/dot", true},
        {"WS://127.0.0.1:9944/dot", true},
        {"WS://example.org/dot", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Engine::Engine e;
        // The URL is pasted in unescaped, so a case must not contain quotes or backslashes.
        const std::string json = std::string(R"({"chainNodeUrl":")") + c.url + "\"}";
        auto s = Game::Platform::LoadAppSettings(e.console(), TempFile(json));
        EXPECT_EQ(s.chainNodeUrl, c.accepted ? c.url : "wss://127.0.0.1:9944/dot");
        EXPECT_EQ(e.console().Lines().size(), c.accepted ? 0u : 1u);
    }
}

TEST(InstallationSettings, DamagedFileKeepsDefaults) {
    Engine::Engine e;
    auto s = Game::Platform::LoadAppSettings(e.console(), TempFile("{not json"));
    EXPECT_EQ(s.backend.ApiBaseUrl, "http://127.0.0.1:8085");
    // Unlike a missing file, one that cannot be parsed is reported.
    EXPECT_EQ(e.console().Lines().size(), 1u);
}
