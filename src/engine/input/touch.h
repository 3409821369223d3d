// Touch input: the list of fingers on the screen this frame. The headless runner and the
// window front end feed it (the mouse's left button acts as finger 0); gameplay reads it.
// Screen positions are pixels with the origin at the bottom-left.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    TouchPhase phase = TouchPhase::Began;
};

class Engine;

class TouchInput {
public:
    // The touch list of an engine, created on first use; the engine ages it every frame.
    static TouchInput& Of(Engine& engine);

    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& GetTouch(int index) const { return touches_.at(index); }
    const std::vector<Touch>& touches() const { return touches_; }

    // Feeds one finger's state for the coming frame. Ended/Canceled fingers are dropped
    // after one frame; a finger left alone turns Stationary.
    void Feed(const Touch& t);
    // Called by the engine's late hook: ages the list after gameplay has seen it.
    void EndFrame();
    void Clear() { touches_.clear(); }

    Vector2 mousePosition{};

private:
    std::vector<Touch> touches_;
    bool fedThisFrame_ = false;
};

}  // namespace Engine
