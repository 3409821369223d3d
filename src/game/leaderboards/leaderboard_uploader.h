// LeaderboardUploader: sends a finished game's score to the cloud leaderboard "Highscore" with
// the wallet name and address as metadata. Process-wide: the first one registers and is kept
// across scene loads; a later one removes its whole object. It uses the cloud services
// installed for the engine (Game::Platform::Cloud()).
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/routine/task.h"

class LeaderboardUploader : public Engine::Component {
public:
    static LeaderboardUploader* Instance();

    // Returns at once; the upload finishes later on the main thread and then calls one of the
    // callbacks (either may be empty).
    void SubmitScore(int score, std::string playerName, std::string walletID,
                     std::function<void()> onSuccess = {},
                     std::function<void(const std::string&)> onFailure = {});

    void Awake() override;
    void Start() override;

private:
    Engine::Task<> InitializeVGS();
};
