// Fixture of the wallet tests: an engine with storage on a temp folder, the HTTP client aimed
// at an in-test loopback backend (the stand-in's own answers), the embedded cloud services,
// the process-wide identity holder and dispatcher, and the game's wallet scenes.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend_service.h"
#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/frame/main_thread_dispatcher.h"
#include "game/frame/wallet_manager.h"
#include "game/platform/cloud.h"
#include "game/platform/config.h"
#include "game/platform/http.h"
#include "game/platform/storage.h"
#include "services/cloud/embedded_cloud_services.h"
#include "services/logging/logger.h"

namespace WalletTest {

using namespace std::chrono_literals;

// Builds the surroundings that the wallet tests run in and offers helpers to drive them.
// WalletWorld installs storage, HTTP, settings and cloud services in an engine, then loads a boot
// scene before a test opens its own. Requests go over a real loopback socket to LoopbackBackend,
// which records them on server threads while the test thread reads them under a lock. Progress
// comes from RunUntil and Frames, which tick the engine on the test thread. TempDir holds the
// files of one world and deletes them with it.
inline std::filesystem::path DataDir() {
    return std::filesystem::path(KV_SOURCE_DIR) / "data";
}

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // The process id keeps parallel test runs apart, and the random number separates several
        // worlds within one process.
        path_ = std::filesystem::temp_directory_path() /
                ("kv-wallet-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The overload taking an error code reports failure without throwing, so a failed cleanup
        // cannot throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other owner still uses
    // it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The stand-in backend's rules behind a loopback cpp-httplib server; remembers every request.
class LoopbackBackend {
public:
    struct Request {
        std::string path;
        std::string authorization;
        std::string body;
    };

    LoopbackBackend()
        : service_([this](const std::string& email, const std::string& code) {
              // Runs while a request is being handled, on a server thread. A newer code for the
              // same address replaces the older one, while the mail count keeps growing.
              std::lock_guard lock(mutex_);
              codes_[email] = code;
              ++mails_;
          }) {
        // Drops idle kept-alive connections after one second, which limits how long they can hold
        // up the shutdown.
        server_.set_keep_alive_timeout(1);
        Route("/emails/validate-email",
              [this](const httplib::Request& r) { return service_.ValidateEmail(r.body); });
        Route("/auth/verification-code",
              [this](const httplib::Request& r) { return service_.SendVerificationCode(r.body); });
        Route("/auth/authenticate", [this](const httplib::Request& r) {
            return service_.CheckVerificationCode(r.get_header_value("Authorization"), r.body);
        });
        Route("/emails/register",
              [this](const httplib::Request& r) { return service_.RegisterEmail(r.body); });
        Route("/auth/addWalletAddress",
              [this](const httplib::Request& r) { return service_.AddWalletAddress(r.body); });
        // Binding happens before the thread starts, so the port is known by the time BaseUrl() can
        // be called. The system picks a free port, which lets several backends run at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The constructor returns only after the loop below sees the server running, so neither a
        // first request nor stop() can come too early.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackBackend() {
        // Stopping makes the listen call return; only then can join finish. The thread must be
        // joined before the members it uses are destroyed.
        server_.stop();
        thread_.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string CodeFor(const std::string& email) {
        std::lock_guard lock(mutex_);
        auto it = codes_.find(email);
        // Gives an empty string when no code was mailed to this address.
        return it == codes_.end() ? std::string() : it->second;
    }
    int Mails() {
        std::lock_guard lock(mutex_);
        return mails_;
    }
    // Returns copies in order of arrival, so the caller can inspect them without the lock while
    // the server goes on recording.
    std::vector<Request> Requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::vector<Request> out;
        for (const Request& r : requests_)
            if (r.path == path) out.push_back(r);
        return out;
    }

private:
    void Route(const char* path,
               std::function<KeepvaleBackend::Reply(const httplib::Request&)> handler) {
        // The handler is copied because it outlives this call. The path is captured as a bare
        // pointer, so it has to be a string literal or live as long as the server.
        server_.Post(path, [this, path, handler](const httplib::Request& request,
                                                 httplib::Response& response) {
            {
                // The lock ends before the handler runs, because sending a code calls back into
                // the mail lambda, which takes the same non-recursive mutex and would deadlock.
                // Recording first also means that a client holding a reply finds its request
                // listed.
                std::lock_guard lock(mutex_);
                requests_.push_back(
                    {path, request.get_header_value("Authorization"), request.body});
            }
            const KeepvaleBackend::Reply reply = handler(request);
            response.status = reply.status;
            response.set_content(reply.body, "application/json");
        });
    }

    // Guards codes_, mails_ and requests_, which server threads write and the test thread reads.
    std::mutex mutex_;
    std::map<std::string, std::string> codes_;
    int mails_ = 0;
    std::vector<Request> requests_;
    KeepvaleBackend::BackendService service_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// An engine with everything the wallet screens reach. The boot scene holds the identity
// holder and the dispatcher (both keep themselves across loads).
class WalletWorld {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit WalletWorld(bool withBackend = true, bool withCloud = true) {
        // The log is shared by the whole process, so it is reset here and again in the destructor
        // to keep worlds apart.
        Engine::Logging::Log::Reset();
        if (withBackend) backend = std::make_unique<LoopbackBackend>();
        Game::Platform::InstallStorage(engine, dir.Path(), DataDir());
        Game::Platform::InstallHttp(engine);
        Game::Platform::AppSettings settings;
        if (backend) {
            const std::string base = backend->BaseUrl();
            settings.backend = {base, base, base};
        }
        Game::Platform::InstallAppSettings(engine, settings);
        if (withCloud) {
            Services::Cloud::EmbeddedCloudOptions options;
            options.folder = dir.Path().string();
            cloud = std::make_shared<Services::Cloud::EmbeddedCloudServices>(options);
            Game::Platform::InstallCloud(engine, cloud);
        }
        engine.RegisterScene("Boot", [](Engine::Engine& e) {
            e.CreateObject("WalletManager").AddComponent<WalletManager>();
            e.CreateObject("MainThreadExecutor")
                .AddComponent<Assets::Scripts::VeyraMainThreadDispatcher>();
        });
        // Both spellings are needed: the create cases wait for "MainMenu", the import cases for
        // "Main Menu".
        for (const char* menu : {"MainMenu", "Main Menu"})
            engine.RegisterScene(menu, [](Engine::Engine& e) { e.CreateObject("MenuMarker"); });
        // Loaded after the services are installed and ticked once, so the holder and dispatcher
        // exist before a test loads another scene.
        engine.LoadScene("Boot");
        engine.Tick(kFrame);
    }
    ~WalletWorld() { Engine::Logging::Log::Reset(); }

    // Runs frames (real time passes too, for sockets and the cloud worker) until `done`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds guard = 30s) {
        // A monotonic clock keeps the limit unaffected by changes to the system time. The
        // condition is tested before the deadline, so one already met succeeds without a tick.
        const auto deadline = std::chrono::steady_clock::now() + guard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.Tick(kFrame);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void Frames(int n) {
        // Ticks without sleeping, so hardly any real time passes; use RunUntil to wait for a
        // network or cloud answer.
        for (int i = 0; i < n; ++i) engine.Tick(kFrame);
    }
    bool Logged(const std::string& line) { return engine.console().Contains(line); }
    bool WaitForLog(const std::string& line) {
        return RunUntil([&] { return Logged(line); });
    }
    bool AnyLineContains(const std::string& text) {
        for (const Engine::LogLine& l : engine.console().Lines())
            if (l.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string ConsoleText() {
        std::string all;
        for (const Engine::LogLine& l : engine.console().Lines())
            all += std::string(Engine::Console::LevelName(l.level)) + ": " + l.text + "\n";
        return all;
    }

    Engine::SceneObject& Object(const std::string& path) {
        Engine::SceneObject* o = engine.FindPath(path);
        // Throwing ends the test with the path in the message instead of dereferencing null.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    template <class T>
    T& Get(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    // A player's click: fails the test when the button cannot be used.
    void Click(const std::string& path) {
        auto& b = Get<Engine::Button>(path);
        // A failed ASSERT leaves only Click, so the caller carries on with its next step.
        ASSERT_TRUE(b.IsInteractable()) << path << " is not usable";
        b.Click();
    }
    void Type(const std::string& path, const std::string& text) {
        // Replaces the field's whole text in one go rather than adding to it.
        Get<Engine::InputField>(path).SetText(text);
    }
    bool Usable(const std::string& path) { return Get<Engine::Button>(path).IsInteractable(); }
    bool Shown(const std::string& path) { return Object(path).activeInHierarchy(); }

    WalletManager& Identity() { return *WalletManager::Instance(); }

    // Declared first and so destroyed last: the folder is deleted only after the engine and
    // backend are gone.
    TempDir dir;
    std::unique_ptr<LoopbackBackend> backend;
    Engine::Engine engine;
    std::shared_ptr<Services::Cloud::EmbeddedCloudServices> cloud;
};

}  // namespace WalletTest
