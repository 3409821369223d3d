/*
 * Keeps a feedback form's two toggle choices and its text in the settings store, and sends them to
 * the backend on submit. Awake restores the stored values and then attaches listeners, which save
 * a choice as soon as a toggle turns on. Submitting saves everything again, reads the values back
 * from the store and starts SendDataToServer, whose callback leads to the confirm or the fail
 * screen. Toggles are counted from 0 in the lists but stored and sent from 1, and both directions
 * must keep to that.
 */
#include "game/backend/save_selected_toggle.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "game/backend/wallet_identity.h"
#include "game/logging/log.h"
#include "game/platform/storage.h"

namespace Assets::Scripts {
namespace {

void SaveStore(Engine::SettingsStore& settings) {
    // A failed save is reported on the console by the store; the values stay in memory.
    (void)settings.Save();
}

// Screens are optional: one that is not assigned is skipped.
void SetActive(const Engine::Ref<Engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

// The listeners are added last, so restoring the toggles cannot call the select methods and write
// the settings back.
void SaveSelectedToggle::Awake() {
    SetToggleFromPrefs(visualToggles, VisualToggleKey);
    SetToggleFromPrefs(gameplayToggles, GameplayToggleKey);
    LoadFeedback();
    AddListenersToToggles(visualToggles, &SaveSelectedToggle::SelectVisualToggle);
    AddListenersToToggles(gameplayToggles, &SaveSelectedToggle::SelectGameplayToggle);
}

void SaveSelectedToggle::SetToggleFromPrefs(const std::vector<Engine::Ref<Engine::Toggle>>& toggles,
                                            const char* key) {
    // A missing key reads as 1, which selects the first toggle. With 3 stored, index 2 is turned
    // on and the rest off; a value beyond the list turns them all off. An empty slot is skipped
    // but still counts, so the later toggles keep their numbers.
    const int stored = Game::Platform::Settings().GetInt(key, 1);
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        Engine::Toggle* toggle = toggles[i].get();
        if (!toggle) continue;
        toggle->SetIsOn(stored == static_cast<int>(i) + 1);
        Game::Log().Info("Toggle " + std::to_string(i) + " for " + key +
                         " is set to: " + (toggle->isOn() ? "True" : "False"));
    }
}

void SaveSelectedToggle::LoadFeedback() {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    // Without a stored text the input field keeps whatever it already shows.
    if (settings.HasKey(FeedbackKey)) {
        if (feedbackInputField) {
            feedbackInputField->SetText(settings.GetString(FeedbackKey));
            Game::Log().Info("Loaded feedback: " + feedbackInputField->text());
        } else {
            Game::Log().Info("Loaded feedback: " + settings.GetString(FeedbackKey));
        }
    } else {
        Game::Log().Info("No feedback found in Savebook.");
    }
}

void SaveSelectedToggle::AddListenersToToggles(
    const std::vector<Engine::Ref<Engine::Toggle>>& toggles,
    void (SaveSelectedToggle::*select)(int)) {
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        Engine::Toggle* toggle = toggles[i].get();
        if (!toggle) continue;
        // The index is captured by value for each toggle. Changes to off are ignored: when the
        // choice moves from the second toggle to the fourth, only the fourth stores its number,
        // whichever event comes first.
        toggle->onValueChanged.AddListener([self = Engine::Ref<SaveSelectedToggle>(this), select,
                                            index = static_cast<int>(i)](bool on) {
            if (on && self) (self.get()->*select)(index);
        });
    }
}

void SaveSelectedToggle::SelectVisualToggle(int index) {
    SaveToggleSelection(VisualToggleKey, index);
}

void SaveSelectedToggle::SelectGameplayToggle(int index) {
    SaveToggleSelection(GameplayToggleKey, index);
}

// Takes the list index and stores it plus one, so index 0 is saved as 1. SetToggleFromPrefs relies
// on the same shift.
void SaveSelectedToggle::SaveToggleSelection(const char* key, int toggleIndex) {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    settings.SetInt(key, toggleIndex + 1);
    SaveStore(settings);
    Game::Log().Info(std::string("Saved ") + key + " as index: " + std::to_string(toggleIndex + 1));
}

void SaveSelectedToggle::SaveSelectedToggles() {
    auto saveFirstOn = [this](const std::vector<Engine::Ref<Engine::Toggle>>& toggles,
                              const char* key) {
        for (std::size_t i = 0; i < toggles.size(); ++i) {
            // The first toggle that is on wins. If none is on, nothing is written and the earlier
            // stored choice remains, which is then what a submit sends.
            if (toggles[i] && toggles[i]->isOn()) {
                SaveToggleSelection(key, static_cast<int>(i));
                return;
            }
        }
    };
    saveFirstOn(visualToggles, VisualToggleKey);
    saveFirstOn(gameplayToggles, GameplayToggleKey);
}

void SaveSelectedToggle::SaveFeedback() {
    Engine::SettingsStore& settings = Game::Platform::Settings();
    const std::string text = feedbackInputField ? feedbackInputField->text() : std::string();
    settings.SetString(FeedbackKey, text);
    SaveStore(settings);
    Game::Log().Info("Feedback saved: " + text);
}

void SaveSelectedToggle::OnSubmitButtonClicked() {
    // Both saves must come before the reads below, because the values sent are taken from the
    // settings and not from the controls.
    SaveSelectedToggles();
    SaveFeedback();
    Engine::SettingsStore& settings = Game::Platform::Settings();
    const int gameplay = settings.GetInt(GameplayToggleKey, 1);
    const int visual = settings.GetInt(VisualToggleKey, 1);
    const std::string fieldText = feedbackInputField ? feedbackInputField->text() : std::string();
    const std::string feedback = settings.GetString(FeedbackKey, fieldText);
    // No identity holder, or no wallet set yet: the address goes out as empty text.
    const std::string wallet = CurrentWalletId().value_or(std::nullopt).value_or(std::string());
    // StartRoutine runs the first step at once, so the request is already on its way when the next
    // line is logged; that line does not mean the backend accepted it.
    StartRoutine(SendDataToServer(wallet, gameplay, visual, feedback));
    Game::Log().Info("Feedback submitted and toggles saved.");
}

// The strings are taken by value because the routine outlives the caller's locals.
Engine::Routine SaveSelectedToggle::SendDataToServer(std::string walletAddress, int gameplayToggle,
                                                     int visualToggle, std::string feedback) {
    Game::Log().Info("Sending data to server with wallet address: " + walletAddress);
    FeedbackAPIService& service = gameObject().AddComponent<FeedbackAPIService>();
    feedbackAPIService = &service;
    FeedbackWalletRequestBodyContainer::FeedbackWalletRequestBody body;
    body.wallet_address = walletAddress;
    body.game_name = kGameName;
    body.gameplay = gameplayToggle;
    body.visual_apperance = visualToggle;
    body.feedback = feedback;
    // The call runs on this component and not on the service, so stopping this component's
    // routines also cancels a waiting request. The callback tests its reference before using it,
    // and the backend's message is dropped.
    const Engine::RoutineHandle call = StartRoutine(service.AddFeedbackAddress(
        body, [self = Engine::Ref<SaveSelectedToggle>(this)](bool success, const std::string&) {
            if (self) self->OnFeedbackAnswer(success);
        }));
    co_await call;
}

// False stands for a failed exchange as well as for an answer that reports no success. The screens
// run in a routine of their own, so the backend call does not wait for them.
void SaveSelectedToggle::OnFeedbackAnswer(bool success) {
    StartRoutine(success ? DelayFeedback() : DelayFailFeedback());
}

Engine::Routine SaveSelectedToggle::DelayFeedback() {
    Game::Log().Info("Feedback loading");
    SetActive(loadingScreen, true);
    // The loading screen appears once the answer is in and stays for three seconds; it does not
    // cover the request itself.
    co_await Engine::Wait::Seconds{3.0f};
    SetActive(loadingScreen, false);
    SetActive(confirmScreen, true);
}

// Same sequence as DelayFeedback, but it ends on the fail screen.
Engine::Routine SaveSelectedToggle::DelayFailFeedback() {
    Game::Log().Info("Feedback loading");
    SetActive(loadingScreen, true);
    co_await Engine::Wait::Seconds{3.0f};
    SetActive(loadingScreen, false);
    SetActive(failScreen, true);
}

}  // namespace Assets::Scripts
