/*
 * Keeps the HTTP client and the backend URLs as two separate services of an engine, so either can
 * be replaced without touching the other. The getters work on the current engine and fill a
 * missing service with defaults, so a caller may ask before anything was installed.
 */
#include "game/platform/http.h"

namespace Game::Platform {

namespace {
struct HttpHolder {
    std::shared_ptr<Http::HttpClient> client;
};
struct UrlHolder {
    Assets::Scripts::BackendUrls urls;
};
}  // namespace

void InstallHttp(Engine::Engine& engine, std::shared_ptr<Http::HttpClient> client) {
    if (!client) client = std::make_shared<Http::HttpClient>();
    if (auto* existing = engine.Service<HttpHolder>()) {
        // Only the client is swapped: the late hook of the first install looks the holder up each
        // frame, so it polls the new client and no second hook is needed.
        existing->client = std::move(client);
        return;
    }
    auto holder = std::make_shared<HttpHolder>();
    holder->client = std::move(client);
    engine.SetService(std::move(holder));
    engine.AddLateHook([&engine] {
        if (auto* h = engine.Service<HttpHolder>(); h && h->client) h->client->Poll();
    });
}

Http::HttpClient& HttpClient() {
    Engine::Engine& e = Engine::Engine::Current();
    if (auto* h = e.Service<HttpHolder>(); h && h->client) return *h->client;
    InstallHttp(e);
    return *e.Service<HttpHolder>()->client;
}

void SetBackendUrls(Engine::Engine& engine, Assets::Scripts::BackendUrls urls) {
    if (auto* h = engine.Service<UrlHolder>()) {
        h->urls = std::move(urls);
        return;
    }
    auto h = std::make_shared<UrlHolder>();
    h->urls = std::move(urls);
    engine.SetService(std::move(h));
}

const Assets::Scripts::BackendUrls& BackendUrls() {
    Engine::Engine& e = Engine::Engine::Current();
    // The reference points into the holder, so a later SetBackendUrls changes what it reads.
    if (auto* h = e.Service<UrlHolder>()) return h->urls;
    SetBackendUrls(e, {});
    return e.Service<UrlHolder>()->urls;
}

}  // namespace Game::Platform
