// The four panels of the menu's sign-in flows: the sign-in panel ("auth"), the loading panel
// ("loading"), the error panel ("error") and the signed-in panel ("main"). Each wires its own
// buttons once, when it is initialised; the operations the buttons start are MenuManager's.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/ref.h"
#include "engine/ui/controls.h"
#include "game/menus/panel.h"

class AuthenticationMenu : public Panel {
public:
    Engine::Ref<Engine::InputField> usernameInput;
    Engine::Ref<Engine::InputField> passwordInput;
    Engine::Ref<Engine::Button> signinButton;
    Engine::Ref<Engine::Button> signupButton;
    Engine::Ref<Engine::Button> anonymousButton;

    void Initialize() override;
    // Empties both inputs, then opens.
    void Open() override;

    void AnonymousSignIn();
    // User name and password, trimmed; nothing happens when either is empty.
    void SignIn();
    // As SignIn, but the password must pass IsPasswordValid, else the error panel explains.
    void SignUp();

    // 8 to 30 UTF-16 units with an upper-case letter, a lower-case letter, a decimal digit
    // and a character that is neither a letter nor a decimal digit.
    static bool IsPasswordValid(const std::string& password);
};

class ErrorMenu : public Panel {
public:
    enum class Action : std::int32_t { None = 0, StartService = 1, SignIn = 2, OpenAuthMenu = 3 };

    Engine::Ref<Engine::Text> errorText;
    Engine::Ref<Engine::Text> buttonText;
    Engine::Ref<Engine::Button> actionButton;
    Action action = Action::None;

    void Initialize() override;
    // Resets the action to None, then opens.
    void Open() override;
    // Opens, then takes the action; empty texts leave the labels as they were.
    void Open(Action newAction, const std::string& error, const std::string& button);
    // The button: closes this panel, then acts on `action`.
    void ButtonAction();
};

class LoadingMenu : public Panel {};

class MainMenus : public Panel {
public:
    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::Button> logoutButton;

    void Initialize() override;
    // Shows the signed-in player's name, then opens.
    void Open() override;
    void SignOut();
    void UpdatePlayerNameUI();
};
