/*
 * Connects the menu panels' buttons to MenuManager and the panel registry. A click runs a panel
 * method, which reads and checks the inputs and only then looks up MenuManager, so a click with
 * none in the scene does nothing. ErrorMenu stores an action when it is opened, and that action
 * decides what its button does next.
 */
#include "game/menus/menu_panels.h"

#include <sodium.h>

#include "engine/core/scene_object.h"
#include "game/menus/menu_manager.h"
#include "game/menus/text_rules.h"
#include "game/platform/cloud.h"

namespace {

// Adds a click listener that calls `method` while the panel exists.
template <class P>
void Wire(const Engine::Ref<Engine::Button>& button, P* panel, void (P::*method)()) {
    // The listener holds a Ref and tests it on each click, because the button may outlive the
    // panel.
    if (Engine::Button* b = button.get()) {
        b->onClick.AddListener([self = Engine::Ref<P>(panel), method] {
            if (P* p = self.get()) (p->*method)();
        });
    }
}

std::string TrimmedText(const Engine::Ref<Engine::InputField>& field) {
    return field ? Menus::Trim(field->text()) : std::string();
}

// sodium_memzero is not optimised away, as a plain fill of a dying string may be.
void Wipe(std::string& secret) {
    sodium_memzero(secret.data(), secret.size());
}

}  // namespace

// ---- AuthenticationMenu ------------------------------------------------------------------

void AuthenticationMenu::Initialize() {
    // Listeners go in before Panel::Initialize sets the flag; if they were added on every call,
    // one click would start several sign-ins.
    if (!initialized) {
        Wire(anonymousButton, this, &AuthenticationMenu::AnonymousSignIn);
        Wire(signinButton, this, &AuthenticationMenu::SignIn);
        Wire(signupButton, this, &AuthenticationMenu::SignUp);
    }
    Panel::Initialize();
}

void AuthenticationMenu::Open() {
    if (usernameInput) usernameInput->SetText("");
    if (passwordInput) passwordInput->SetText("");
    Panel::Open();
}

void AuthenticationMenu::AnonymousSignIn() {
    if (MenuManager* m = MenuManager::Singleton()) m->SignInAnonymouslyAsync();
}

void AuthenticationMenu::SignIn() {
    std::string username = TrimmedText(usernameInput);
    std::string password = TrimmedText(passwordInput);
    if (!username.empty() && !password.empty()) {
        if (MenuManager* m = MenuManager::Singleton())
            m->SignInWithUsernameAndPasswordAsync(username, password);
    }
    // The sign-in took its own copy by value, so wiping this one does not disturb the running
    // flow.
    Wipe(password);
}

void AuthenticationMenu::SignUp() {
    std::string username = TrimmedText(usernameInput);
    std::string password = TrimmedText(passwordInput);
    if (!username.empty() && !password.empty()) {
        // Checked after trimming, so outer spaces count neither for the length nor as the symbol.
        if (IsPasswordValid(password)) {
            if (MenuManager* m = MenuManager::Singleton())
                m->SignUpWithUsernameAndPasswordAsync(username, password);
        } else if (auto* error = dynamic_cast<ErrorMenu*>(PanelManager::GetSingleton("error"))) {
            error->Open(ErrorMenu::Action::None,
                        "Passwrod does not match requrements, insert at least 1 uppercase, 1 "
                        "lowercase, 1 digit and 1 symbol. with 8 minmum and 30 maximum",
                        "ok");
        }
    }
    Wipe(password);
}

bool AuthenticationMenu::IsPasswordValid(const std::string& password) {
    return Menus::MeetsSignUpPasswordRule(password);
}

// ---- ErrorMenu ---------------------------------------------------------------------------

void ErrorMenu::Initialize() {
    if (!initialized) Wire(actionButton, this, &ErrorMenu::ButtonAction);
    Panel::Initialize();
}

void ErrorMenu::Open() {
    action = Action::None;
    Panel::Open();
}

void ErrorMenu::Open(Action newAction, const std::string& error, const std::string& button) {
    // Open resets the action to None, so the new one must be stored after it.
    Open();
    action = newAction;
    if (!error.empty() && errorText) errorText->text = error;
    if (!button.empty() && buttonText) buttonText->text = button;
}

void ErrorMenu::ButtonAction() {
    // Close comes first: an action may open panels again, this one included, and a later Close
    // would hide it.
    Close();
    switch (action) {
        case Action::None:
            break;
        case Action::StartService:
            if (MenuManager* m = MenuManager::Singleton()) m->StartClientService();
            break;
        case Action::SignIn:
            if (MenuManager* m = MenuManager::Singleton()) m->SignInAnonymouslyAsync();
            break;
        case Action::OpenAuthMenu:
            // CloseAll also closes the sign-in panel, so it must run before that panel is opened.
            PanelManager::CloseAll();
            PanelManager::Open("auth");
            break;
    }
}

// ---- MainMenus ---------------------------------------------------------------------------

void MainMenus::Initialize() {
    if (!initialized) Wire(logoutButton, this, &MainMenus::SignOut);
    Panel::Initialize();
}

void MainMenus::Open() {
    UpdatePlayerNameUI();
    Panel::Open();
}

void MainMenus::SignOut() {
    if (MenuManager* m = MenuManager::Singleton()) m->SignOut();
}

void MainMenus::UpdatePlayerNameUI() {
    // Cloud throws when nothing is installed, so HasCloud is asked first; without it the label
    // keeps its text.
    if (nameText && Game::Platform::HasCloud())
        nameText->text = Game::Platform::Cloud().PlayerName();
}
