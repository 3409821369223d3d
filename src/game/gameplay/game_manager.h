// GameManager: one game from the first wave to game over in "GameScene": score, the wave cycle's
// session side (first wave at start, wave label, next-wave control), game over with the wallet
// identity, score submission, pause, resume, restart and return to the menu.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace Engine {
class Text;
class SceneObject;
}  // namespace Engine
class WaveSpawner;
class LeaderboardUploader;

class GameManager : public Engine::Component {
public:
    // The registered controller: the first live one created; never cleared.
    static GameManager* Instance();

    Engine::Ref<WaveSpawner> waveSpawner;
    Engine::Ref<Engine::Text> waveText;
    std::vector<Engine::Ref<Engine::Text>> scoreText;  // an entry may be empty
    Engine::Ref<Engine::Text> playerNameInputField;
    Engine::Ref<Engine::Text> walletIdInputField;
    Engine::Ref<Engine::SceneObject> gameOverUI;         // else "Canvas_Game Over"
    Engine::Ref<Engine::SceneObject> nextWaveButton;     // else "Canvas_AdvanceWave"
    Engine::Ref<Engine::SceneObject> submitScoreButton;  // else "Button_BacktoMM"
    Engine::Ref<LeaderboardUploader> leaderboardUploader;
    int score = 0;
    bool isGameOver = false;

    void AddScore(int points);
    void GameOver();
    void SubmitHighScore();
    void PauseGame();
    void ResumeGame();
    void ReturnToMainMenu();
    void RestartGame();
    // Starts the next wave unless the game is over; hides the next-wave control.
    void StartNextWave();

    void Awake() override;
    void Start() override;

    KV_OPERATIONS(GameManager, KV_OP(GameManager, GameOver), KV_OP(GameManager, SubmitHighScore),
                  KV_OP(GameManager, PauseGame), KV_OP(GameManager, ResumeGame),
                  KV_OP(GameManager, ReturnToMainMenu), KV_OP(GameManager, RestartGame),
                  KV_OP(GameManager, StartNextWave))

private:
    void FindUIElements();
    void InitializeGame();
    void UpdateScoreText();
    void HandleWaveStart(int waveNumber);
    void HandleWaveCleared();
    void UpdateWaveText(int waveNumber);
};
