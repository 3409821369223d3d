// SaveSelectedToggle: the feedback survey form. Two groups of toggles (visuals, gameplay),
// each answered by one toggle, and a free-text field. The answers and the text are kept in
// the stored settings and restored at creation; submit sends them with the player's wallet
// address to the backend, and once the answer is in shows a loading screen for 3 s, then the
// confirm screen (accepted) or the fail screen (refused or not delivered).
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"
#include "game/backend/backend_services.h"

namespace Assets::Scripts {

class SaveSelectedToggle : public Engine::Component {
public:
    // ---- scene data
    std::vector<Engine::Ref<Engine::Toggle>> visualToggles;    // answer 1 first
    std::vector<Engine::Ref<Engine::Toggle>> gameplayToggles;  // answer 1 first
    Engine::Ref<Engine::InputField> feedbackInputField;
    Engine::Ref<Engine::SceneObject> loadingScreen;
    Engine::Ref<Engine::SceneObject> confirmScreen;
    Engine::Ref<Engine::SceneObject> failScreen;

    static constexpr const char* VisualToggleKey = "VisualToggleSelected";
    static constexpr const char* GameplayToggleKey = "GameplayToggleSelected";
    static constexpr const char* FeedbackKey = "UserFeedback";
    static constexpr const char* kGameName = "Keepvale: Tower Defense";

    // The service attached at the latest submit.
    Engine::Ref<FeedbackAPIService> feedbackAPIService;

    // Creation: restores both groups and the text, then wires the toggles.
    void Awake() override;

    // Store the answer of a group; `index` is the toggle's 0-based position.
    void SelectVisualToggle(int index);
    void SelectGameplayToggle(int index);
    void SaveFeedback();
    void OnSubmitButtonClicked();

    KV_OPERATIONS(SaveSelectedToggle, KV_OP(SaveSelectedToggle, SaveFeedback),
                  KV_OP(SaveSelectedToggle, OnSubmitButtonClicked))

private:
    void SetToggleFromPrefs(const std::vector<Engine::Ref<Engine::Toggle>>& toggles,
                            const char* key);
    void LoadFeedback();
    void AddListenersToToggles(const std::vector<Engine::Ref<Engine::Toggle>>& toggles,
                               void (SaveSelectedToggle::*select)(int));
    void SaveToggleSelection(const char* key, int toggleIndex);
    void SaveSelectedToggles();
    Engine::Routine SendDataToServer(std::string walletAddress, int gameplayToggle,
                                     int visualToggle, std::string feedback);
    Engine::Routine DelayFeedback();
    Engine::Routine DelayFailFeedback();
    void OnFeedbackAnswer(bool success);
};

}  // namespace Assets::Scripts
