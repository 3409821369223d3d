#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "game/platform/config.h"
#include "game/platform/http.h"

namespace {
std::filesystem::path TempFile(const std::string& text) {
    auto dir = std::filesystem::temp_directory_path() / ("kv-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto p = dir / "config.json";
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
    EXPECT_EQ(e.console().Lines().size(), 2u);
    Game::Platform::InstallAppSettings(e, s);
    EXPECT_EQ(Game::Platform::BackendUrls().ApiBaseUrl, "https://api.example.org");
}

TEST(InstallationSettings, DamagedFileKeepsDefaults) {
    Engine::Engine e;
    auto s = Game::Platform::LoadAppSettings(e.console(), TempFile("{not json"));
    EXPECT_EQ(s.backend.ApiBaseUrl, "http://127.0.0.1:8085");
    EXPECT_EQ(e.console().Lines().size(), 1u);
}
