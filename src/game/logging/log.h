// The console the game's own lines go to: the running engine's. Components and their helpers
// call Game::Log().Info(...) rather than reaching for the engine each time.
#pragma once

#include "engine/core/engine.h"

namespace Game {

inline Engine::Console& Log() {
    return Engine::Engine::Current().console();
}

}  // namespace Game
