/*
 * Runs the sign-in sequence of the menu as coroutines: it connects the cloud services, signs the
 * player in and moves between the "loading", "auth", "error" and "main" panels. The sign-in flows
 * only report failures themselves. On success they just return, and the SignedIn event leads to
 * SignInConfirmAsync, which opens "main". SetupEvents therefore has to run before any sign-in,
 * which StartClientServiceFlow takes care of.
 */
#include "game/menus/menu_manager.h"

#include <sodium.h>

#include <exception>
#include <functional>
#include <utility>

#include "engine/core/engine.h"
#include "game/menus/panel.h"
#include "game/platform/cloud.h"

namespace Cloud = Services::Cloud;

namespace {

// Kept per engine through Engine::Static and not as a plain global, so two engines in one process
// don't share a manager.
struct MenuManagerStatics {
    Engine::Ref<MenuManager> singleton;
};
MenuManagerStatics& Statics() {
    return Engine::Engine::Current().Static<MenuManagerStatics>();
}

// Awaits one callback-style cloud call: `start(done)` must pass `done` to the call.
template <class T>
Engine::Await<Cloud::Result<T>> CloudCall(
    std::function<void(std::function<void(Cloud::Result<T>)>)> start) {
    // The coroutine resumes when `done` is called with the result. A `start` that never calls it
    // would leave the flow waiting.
    return Engine::Await<Cloud::Result<T>>(std::move(start));
}

// Closes first, then opens; the other way round, "auth" would be closed again at once.
void ShowAuthOnly() {
    PanelManager::CloseAll();
    PanelManager::Open("auth");
}

}  // namespace

MenuManager* MenuManager::Singleton() {
    MenuManagerStatics& s = Statics();
    // Searched for on first use and again whenever the reference is empty, so Awake doesn't have
    // to register anything.
    if (!s.singleton) s.singleton = Engine::Engine::Current().FindObjectOfType<MenuManager>();
    return s.singleton.get();
}

// Starts connecting at once, so the panels must already exist when this component is added.
void MenuManager::Awake() {
    Engine::Engine::Current().runInBackground = true;
    StartClientService();
}

void MenuManager::OnDestroy() {
    MenuManagerStatics& s = Statics();
    // Clears the entry only if it is this object, so destroying another manager leaves the
    // registered one in place.
    if (s.singleton.get() == this) s.singleton.reset();
}

void MenuManager::StartClientService() {
    // Passes a reference that can be tested later, as this object may be destroyed while the flow
    // waits.
    StartClientServiceFlow(Engine::Ref<MenuManager>(this));
}
void MenuManager::SignInAnonymouslyAsync() {
    SignInAnonymouslyFlow();
}
void MenuManager::SignInWithUsernameAndPasswordAsync(std::string username, std::string password) {
    // The strings are moved into the coroutine, which owns them while it is suspended.
    SignInWithPasswordFlow(std::move(username), std::move(password));
}
void MenuManager::SignUpWithUsernameAndPasswordAsync(std::string username, std::string password) {
    SignUpFlow(std::move(username), std::move(password));
}

void MenuManager::SignOut() {
    // A button must not fail on a menu without cloud services: it still shows the sign-in.
    if (Game::Platform::HasCloud()) Game::Platform::Cloud().SignOut(false);
    // Called directly and not left to the SignedOut event, so it also works without cloud
    // services. Running it twice ends with the same panel open.
    ShowAuthOnly();
}

void MenuManager::SetupEvents() {
    // Keeps a retry of the start flow on this object from subscribing a second time, which would
    // handle each event twice.
    eventsInitialized = true;
    Cloud::ICloudServices& cloud = Game::Platform::Cloud();
    cloud.Subscribe(Cloud::AuthEvent::SignedIn, [] { SignInConfirmAsync(); });
    cloud.Subscribe(Cloud::AuthEvent::SignedOut, [] { ShowAuthOnly(); });
    cloud.Subscribe(Cloud::AuthEvent::Expired, [] { SignInAnonymouslyFlow(); });
}

void MenuManager::ShowError(ErrorMenu::Action action, const std::string& error,
                            const std::string& button) {
    PanelManager::Close("loading");
    // If no ErrorMenu is registered as "error", the cast gives null and only the loading panel is
    // closed.
    if (auto* menu = dynamic_cast<ErrorMenu*>(PanelManager::GetSingleton("error")))
        menu->Open(action, error, button);
}

Engine::Task<> MenuManager::StartClientServiceFlow(Engine::Ref<MenuManager> self) {
    PanelManager::CloseAll();
    PanelManager::Open("loading");
    bool failed = false;
    try {
        if (Game::Platform::Cloud().State() != Cloud::ServicesState::Initialized) {
            auto r = co_await CloudCall<Cloud::Done>(
                [](auto done) { Game::Platform::Cloud().Initialize(std::move(done)); });
            // Turns a failed result into an exception, so it ends in the same handler as a call
            // that throws.
            r.ValueOrThrow();
        }
        // Tested after the wait, since the manager may be gone by now.
        if (self && !self->eventsInitialized) self->SetupEvents();
        if (Game::Platform::Cloud().SessionTokenExists()) {
            // Not awaited: that flow shows its own errors.
            SignInAnonymouslyFlow();
        } else {
            PanelManager::Open("auth");
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        ShowError(ErrorMenu::Action::StartService, "Failed to connect to the netowork", "retry");
    }
}

Engine::Task<> MenuManager::SignInAnonymouslyFlow() {
    PanelManager::Open("loading");
    auto r = co_await CloudCall<Cloud::PlayerInfo>(
        [](auto done) { Game::Platform::Cloud().SignInAnonymously(std::move(done)); });
    if (r.Ok()) co_return;
    // A rejected sign-in leads to the sign-in panel, while other failures offer the same attempt
    // again.
    if (r.Error().IsAuthentication()) {
        ShowError(ErrorMenu::Action::OpenAuthMenu, "Failed to sign in", "okeh");
    } else {
        ShowError(ErrorMenu::Action::SignIn, "Failed to connect to the network", "retry");
    }
}

Engine::Task<> MenuManager::SignInWithPasswordFlow(std::string username, std::string password) {
    PanelManager::Open("loading");
    // Capturing by reference works because both strings live in this coroutine's frame until it
    // ends.
    auto r = co_await CloudCall<Cloud::PlayerInfo>([&](auto done) {
        Game::Platform::Cloud().SignInWithUsernamePassword(username, password, std::move(done));
    });
    // Wipes this flow's copy on success and failure alike. It must stay after the wait, as the
    // call reads the password.
    sodium_memzero(password.data(), password.size());
    if (r.Ok()) co_return;
    if (r.Error().IsAuthentication()) {
        ShowError(ErrorMenu::Action::OpenAuthMenu, "Username or Password is wrong", "OKeh");
    } else {
        ShowError(ErrorMenu::Action::OpenAuthMenu, "Failed to connect to the network.", "okeh");
    }
}

Engine::Task<> MenuManager::SignUpFlow(std::string username, std::string password) {
    PanelManager::Open("loading");
    auto r = co_await CloudCall<Cloud::PlayerInfo>([&](auto done) {
        Game::Platform::Cloud().SignUpWithUsernamePassword(username, password, std::move(done));
    });
    // Same order as in the sign-in flow: wipe first, then look at the result.
    sodium_memzero(password.data(), password.size());
    if (r.Ok()) co_return;
    if (r.Error().IsAuthentication()) {
        ShowError(ErrorMenu::Action::OpenAuthMenu, "Failed to sign you up", "OKeh");
    } else {
        ShowError(ErrorMenu::Action::OpenAuthMenu, "Failed to connect to the network.", "okeh");
    }
}

Engine::Task<> MenuManager::SignInConfirmAsync() {
    bool ok = true;
    try {
        // Only a player without a name gets "Player"; an existing name is kept and no call is
        // made.
        if (Game::Platform::Cloud().PlayerName().empty()) {
            auto r = co_await CloudCall<std::string>([](auto done) {
                Game::Platform::Cloud().UpdatePlayerName("Player", std::move(done));
            });
            r.ValueOrThrow();
        }
    } catch (const std::exception&) {
        ok = false;  // dropped: the panels stay as the sign-in flow left them
    }
    if (!ok) co_return;
    try {
        PanelManager::CloseAll();
        PanelManager::Open("main");
    } catch (const std::exception&) {
    }
}
