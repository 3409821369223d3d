// Start components of the first scene: once before their first frame they load the scene
// "Corvanel" through the engine's immediate single-mode load (no loading screen, no fade).
// The two behave the same; scene data uses whichever it likes.
#pragma once

#include "engine/core/component.h"

class GameSplash : public Engine::Component {
public:
    void Start() override;
};

class LoadScreen : public Engine::Component {
public:
    void Start() override;
};
