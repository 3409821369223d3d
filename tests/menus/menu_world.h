// A running menu scene for tests: an engine with storage on a temporary folder, the embedded
// cloud services (with their unreachable switch and a settable clock), the energy clock under
// the test's control, and the menu scene as the game builds it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/menus/energy_system.h"
#include "game/menus/main_menu_scene.h"
#include "game/menus/panel.h"
#include "game/platform/cloud.h"
#include "game/platform/storage.h"
#include "services/cloud/blocking.h"
#include "services/cloud/embedded_cloud_services.h"

namespace MenuTest {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "kv_menus_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Wall clock of the energy store and of the cloud sessions.
struct TestClock {
    std::atomic<long long> seconds{1798761600};  // 2027-01-01 00:00:00 UTC
    std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::time_point(std::chrono::seconds(seconds.load()));
    }
    void Advance(long long s) { seconds += s; }
};

class World {
public:
    explicit World(TempFolder& folder) : folder_(folder) {
        engine.console().SetCapture(true);
        Game::Platform::InstallStorage(engine, folder.Path() / "persistent",
                                       fs::path(KV_SOURCE_DIR) / "data");
        MakeCloud();
        EnergySystem::SetClock(engine, [this] { return clock.Now(); });
        engine.RegisterScene("MainMenu", [](Engine::Engine& e) { Menus::BuildMainMenuScene(e); });
        engine.RegisterScene("GameScene", [](Engine::Engine& e) { e.CreateObject("Game"); });
        engine.RegisterScene("Splash", [](Engine::Engine& e) { e.CreateObject("SplashRoot"); });
    }

    // A fresh service over the same folder (a restart of the game's services).
    void MakeCloud() {
        Services::Cloud::EmbeddedCloudOptions o;
        o.folder = (folder_.Path() / "persistent").string();
        fs::create_directories(o.folder);
        o.clock = [this] { return clock.Now(); };
        cloud = std::make_shared<Services::Cloud::EmbeddedCloudServices>(std::move(o));
        Game::Platform::InstallCloud(engine, cloud);
    }

    void Load(const std::string& scene = "MainMenu") {
        engine.LoadScene(scene);
        engine.Tick(1.0f / 60.0f);
    }

    // Runs frames (with real pauses, since the cloud works on its own thread) until `done`.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until the cloud has nothing more to deliver for a few frames.
    void Settle(int quietFrames = 20) {
        int quiet = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (quiet < quietFrames && std::chrono::steady_clock::now() < deadline) {
            const std::string before = Shown();
            engine.Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            quiet = Shown() == before ? quiet + 1 : 0;
        }
    }

    Engine::SceneObject& At(const std::string& path) {
        Engine::SceneObject* o = engine.FindPath(path);
        if (!o) throw std::runtime_error("no object at " + path);
        return *o;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = At(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no such component at " + path);
        return *c;
    }
    bool Click(const std::string& path) { return Get<Engine::Button>(path).Click(); }
    void Type(const std::string& path, const std::string& text) {
        Get<Engine::InputField>(path).SetText(text);
    }
    std::string TextAt(const std::string& path) { return Get<Engine::Text>(path).text; }

    // The open panels of the four ids, in drawing order (the top one last), space-separated.
    // A panel whose box is shown while it counts as closed, or hidden while it counts as open,
    // appears as "?id".
    std::string Shown() {
        std::string out;
        Engine::SceneObject* canvas = engine.FindPath("MenuCanvas");
        if (!canvas) return out;
        for (Engine::SceneObject* child : canvas->transform().children()) {
            auto* p = child->GetComponent<Panel>();
            if (!p) continue;
            const bool visible = p->container && p->container->gameObject().activeInHierarchy();
            if (!p->IsOpen() && !visible) continue;
            if (!out.empty()) out += ' ';
            if (p->IsOpen() != visible) out += '?';
            out += p->ID();
        }
        return out;
    }
    bool ShownIs(const std::string& want) {
        return RunUntil([&] { return Shown() == want; });
    }

    static constexpr const char* kAuth = "MenuCanvas/AuthPanel/Container/";
    static constexpr const char* kError = "MenuCanvas/ErrorPanel/Container/";
    static constexpr const char* kMain = "MenuCanvas/MainPanel/Container/";

    TestClock clock;
    Engine::Engine engine;
    std::shared_ptr<Services::Cloud::EmbeddedCloudServices> cloud;

private:
    TempFolder& folder_;
};

}  // namespace MenuTest
