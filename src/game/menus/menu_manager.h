// MenuManager: the menu scene's controller of the cloud services. On creation it starts the
// services and resumes a stored session or asks for a sign-in; it runs the sign-in flows the
// panels' buttons start (anonymous, user name and password, sign-up, sign-out) and shows
// their failures on the error panel.
//
// The flows return at their first wait for the cloud service and go on by themselves on the
// main thread; they keep no state in the MenuManager, only in the panel registry and the
// cloud service, so they also finish after the MenuManager is gone. The handlers for signed
// in, signed out and expired are registered once per MenuManager and never removed: each
// later MenuManager adds another set, and they also answer sign-ins made by other screens.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/routine/task.h"
#include "game/menus/menu_panels.h"

class MenuManager : public Engine::Component {
public:
    // The held instance, else the first active MenuManager of the loaded scenes; never
    // creates one (none when the scene has none).
    static MenuManager* Singleton();

    void Awake() override;
    void OnDestroy() override;

    void StartClientService();
    void SignInAnonymouslyAsync();
    void SignInWithUsernameAndPasswordAsync(std::string username, std::string password);
    void SignUpWithUsernameAndPasswordAsync(std::string username, std::string password);
    void SignOut();

    bool EventsInitialized() const { return eventsInitialized; }

private:
    void SetupEvents();
    static void ShowError(ErrorMenu::Action action, const std::string& error,
                          const std::string& button);
    static Engine::Task<> StartClientServiceFlow(Engine::Ref<MenuManager> self);
    static Engine::Task<> SignInAnonymouslyFlow();
    static Engine::Task<> SignInWithPasswordFlow(std::string username, std::string password);
    static Engine::Task<> SignUpFlow(std::string username, std::string password);
    static Engine::Task<> SignInConfirmAsync();

    bool eventsInitialized = false;
};
