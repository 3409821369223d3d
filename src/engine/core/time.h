// Engine time. deltaTime is real frame time x timeScale; fixed steps are 0.02 s of game
// time and none run while timeScale is 0; unscaled time keeps running.
#pragma once

#include <cstdint>

namespace Engine {

struct Time {
    float deltaTime = 0;          // seconds of game time this frame (fixedDeltaTime in a step)
    float unscaledDeltaTime = 0;  // seconds of real time this frame
    double time = 0;              // game time since start
    double unscaledTime = 0;      // real time since start, as of this frame
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    float maximumDeltaTime = 1.0f / 3.0f;  // cap on one frame's game time
    std::int64_t frameCount = 0;
    bool inFixedTimeStep = false;
};

}  // namespace Engine
