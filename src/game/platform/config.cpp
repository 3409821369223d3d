/*
 * Reads the application settings from a JSON file and keeps them per engine. LoadAppSettings
 * starts from the defaults and replaces only the values that pass their checks, so one bad entry
 * costs a warning and not the rest. InstallAppSettings stores the result and hands the backend
 * URLs to SetBackendUrls; InstallationSettings reads it back.
 */
#include "game/platform/config.h"

#include <nlohmann/json.hpp>

#include "engine/io/atomic_file.h"
#include "game/platform/http.h"
#include "services/chain/uri.h"
#include "services/http/http_request.h"

namespace Game::Platform {

namespace {
struct SettingsHolder {
    AppSettings settings;
};

bool IsAcceptableNodeUrl(const std::string& url) {
    // Read as the chain client will read it, then the backend's rule on the host: secure
    // scheme, plain only on loopback.
    Services::Chain::Uri uri;
    try {
        uri = Services::Chain::Uri::Parse(url);
    } catch (const Services::Chain::UriError&) {
        return false;
    }
    // Only an IPv6 host contains a colon, and in a URL it needs its brackets again.
    const bool v6 = uri.host.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + uri.host + "]" : uri.host;
    // The node URL is tested as its web counterpart, https for a secure one and http otherwise.
    // Port and path play no part.
    return Http::IsAcceptableBaseUrl((uri.IsSecure() ? "https://" : "http://") + host);
}
}  // namespace

AppSettings LoadAppSettings(Engine::Console& console, const std::filesystem::path& file) {
    AppSettings s;
    // The limit is 65536 bytes. A missing file is normal and silent; other failures warn, and both
    // give the defaults.
    auto read = Engine::ReadFile(file, 64 * 1024);
    if (!read) {
        if (read.kind != Engine::ReadError::NotFound)
            console.Warning("Could not read " + file.string() + ": " + read.error);
        return s;
    }
    // With exceptions off, malformed text gives a discarded value, which the object test below
    // turns away.
    nlohmann::json j = nlohmann::json::parse(read.bytes, nullptr, false);
    if (!j.is_object()) {
        console.Warning("Ignoring " + file.string() + ": not a JSON object");
        return s;
    }
    auto url = [&](const char* key, std::string& target) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string() || !Http::IsAcceptableBaseUrl(it->get<std::string>())) {
            console.Warning(std::string("Ignoring setting ") + key +
                            ": a base URL must be https (plain http only on loopback)");
            return;
        }
        target = it->get<std::string>();
    };
    url("apiBaseUrl", s.backend.ApiBaseUrl);
    url("productPageStagingBaseUrl", s.backend.ProductPageStagingBaseUrl);
    url("productPageBaseUrl", s.backend.ProductPageBaseUrl);
    if (auto it = j.find("chainNodeUrl"); it != j.end()) {
        if (it->is_string() && IsAcceptableNodeUrl(it->get<std::string>()))
            s.chainNodeUrl = it->get<std::string>();
        else
            console.Warning(
                "Ignoring setting chainNodeUrl: it must be wss (plain ws only on loopback)");
    }
    // The warning names the key but not the value, which is a secret.
    if (auto it = j.find("devAccountMiniSecret"); it != j.end()) {
        if (it->is_string())
            s.devAccountMiniSecret = it->get<std::string>();
        else
            console.Warning("Ignoring setting devAccountMiniSecret: not a text");
    }
    return s;
}

void InstallAppSettings(Engine::Engine& engine, AppSettings settings) {
    // Must come before the moves below, after which settings no longer holds its URLs.
    SetBackendUrls(engine, settings.backend);
    if (auto* h = engine.Service<SettingsHolder>()) {
        h->settings = std::move(settings);
        return;
    }
    auto h = std::make_shared<SettingsHolder>();
    h->settings = std::move(settings);
    engine.SetService(std::move(h));
}

const AppSettings& InstallationSettings() {
    Engine::Engine& e = Engine::Engine::Current();
    if (auto* h = e.Service<SettingsHolder>()) return h->settings;
    // Defaults are installed on first use, their backend URLs included, so loaded settings should
    // be installed before anything asks.
    InstallAppSettings(e, {});
    return e.Service<SettingsHolder>()->settings;
}

}  // namespace Game::Platform
