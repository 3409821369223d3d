/*
 * Drives a game session from outside the wave and health code. Start finds the UI, hides it,
 * subscribes to the spawner and launches the first wave. From then on the spawner's events update
 * the label and show the next-wave button, whose operation leads back to StartNextWave. Enemy
 * deaths feed AddScore, and PlayerHealth calls GameOver when the lives run out. Pausing and game
 * over both work through the engine's time scale, so the ways out of the scene must set it back to
 * 1.
 */
#include "game/gameplay/game_manager.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/gameplay/frame_links.h"
#include "game/gameplay/waves.h"
#include "game/leaderboards/leaderboard_uploader.h"

namespace {
struct GameManagerStatics {
    Engine::Ref<GameManager> instance;
};
GameManagerStatics& Statics() {
    return Engine::Engine::Current().Static<GameManagerStatics>();
}

void Show(const Engine::Ref<Engine::SceneObject>& obj, bool on) {
    if (obj) obj->SetActive(on);
}
}  // namespace

GameManager* GameManager::Instance() {
    if (!Engine::Engine::HasCurrent()) return nullptr;
    return Statics().instance.get();
}

void GameManager::Awake() {
    // A duplicate stays alive but unregistered.
    if (!Statics().instance) Statics().instance = this;
}

void GameManager::Start() {
    // Must come first: InitializeGame hides these objects and can do so only once the references
    // are filled.
    FindUIElements();
    InitializeGame();
}

void GameManager::FindUIElements() {
    Engine::Engine& e = gameObject().engine();
    auto lookup = [&](Engine::Ref<Engine::SceneObject>& field, std::string_view name) {
        // A reference assigned in the scene wins over the lookup by name.
        if (field) return;
        Engine::SceneObject* o = e.Find(name);
        if (!o) o = e.FindPath(name);  // a root that starts hidden
        if (o) field = o;
    };
    lookup(gameOverUI, "Canvas_Game Over");
    lookup(nextWaveButton, "Canvas_AdvanceWave");
    lookup(submitScoreButton, "Button_BacktoMM");
}

void GameManager::InitializeGame() {
    Show(gameOverUI, false);
    Show(submitScoreButton, false);
    Show(nextWaveButton, false);
    if (waveSpawner) {
        // The handlers hold a Ref and test it, so an event raised after this manager is gone does
        // nothing.
        Engine::Ref<GameManager> self(this);
        waveSpawner->OnWaveCleared.Subscribe([self] {
            if (self) self->HandleWaveCleared();
        });
        waveSpawner->OnWaveStart.Subscribe([self](int n) {
            if (self) self->HandleWaveStart(n);
        });
    }
    // Comes after the subscriptions, so that the first wave's start event already reaches the wave
    // label.
    StartNextWave();
}

void GameManager::AddScore(int points) {
    score += points;
    UpdateScoreText();
}

void GameManager::UpdateScoreText() {
    // Each label shows the same total; empty entries are skipped.
    for (auto& t : scoreText)
        if (t) t->text = std::to_string(score);
}

void GameManager::GameOver() {
    // Blocks StartNextWave from here on.
    isGameOver = true;
    Show(gameOverUI, true);
    Show(submitScoreButton, true);
    // Freezes scaled game time until ResumeGame, RestartGame or ReturnToMainMenu restores it.
    gameObject().engine().time().timeScale = 0;
    GameplayLinks::WalletIdentity id = GameplayLinks::CurrentWallet();
    if (playerNameInputField) playerNameInputField->text = id.name;
    if (walletIdInputField) walletIdInputField->text = id.address;
}

// Reads the wallet again instead of the text fields, so edits made there do not affect what is
// submitted. Both name and address must be present, or nothing is sent.
void GameManager::SubmitHighScore() {
    Engine::Console& console = gameObject().engine().console();
    GameplayLinks::WalletIdentity id = GameplayLinks::CurrentWallet();
    console.Info("WalletManager - Name: " + id.name + ", ID: " + id.address);
    if (id.name.empty() || id.address.empty()) {
        console.Warning("Player name or wallet ID is missing.");
        return;
    }
    // The scene's own uploader gives way to the one kept from an earlier load (it removes itself
    // as a duplicate), so fall back to the registered one.
    LeaderboardUploader* uploader =
        leaderboardUploader ? leaderboardUploader.get() : LeaderboardUploader::Instance();
    if (!uploader) {
        console.Error("Failed to submit score: no leaderboard uploader in the scene");
        return;
    }
    // The callbacks capture nothing and fetch the current engine when called, so they do not need
    // this manager to be alive when the answer arrives.
    uploader->SubmitScore(
        score, id.name, id.address,
        [] { Engine::Engine::Current().console().Info("Score submitted successfully!"); },
        [](const std::string& message) {
            Engine::Engine::Current().console().Error("Failed to submit score: " + message);
        });
}

void GameManager::PauseGame() {
    gameObject().engine().time().timeScale = 0;
}

void GameManager::ResumeGame() {
    gameObject().engine().time().timeScale = 1;
}

void GameManager::ReturnToMainMenu() {
    Engine::Engine& e = gameObject().engine();
    e.LoadScene("MainMenu");
    // Without this the menu would inherit the zero time scale of a paused or finished game.
    e.time().timeScale = 1;
    e.Destroy(gameObject());
}

void GameManager::RestartGame() {
    Engine::Engine& e = gameObject().engine();
    e.time().timeScale = 1;
    e.LoadScene("GameScene");
}

// ---------------------------------------------------------------- wave controls

void GameManager::StartNextWave() {
    if (isGameOver) return;
    if (waveSpawner) waveSpawner->StartNextWave();
    // Hidden again until HandleWaveCleared shows it, so the button is offered between waves.
    Show(nextWaveButton, false);
}

void GameManager::HandleWaveStart(int waveNumber) {
    UpdateWaveText(waveNumber);
}

void GameManager::HandleWaveCleared() {
    gameObject().engine().console().Info("GameManager: Wave cleared! Ready for the next wave.");
    Show(nextWaveButton, true);
}

void GameManager::UpdateWaveText(int waveNumber) {
    if (waveText) waveText->text = std::to_string(waveNumber);
}
