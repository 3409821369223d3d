/*
 * Both components hand the same fixed scene name to the engine from their Start hook.
 */
#include "game/frame/start_components.h"

#include "engine/core/engine.h"

namespace {
constexpr const char* kFirstScreenScene = "Corvanel";
}

void GameSplash::Start() {
    gameObject().engine().LoadScene(kFirstScreenScene);
}

void LoadScreen::Start() {
    gameObject().engine().LoadScene(kFirstScreenScene);
}
