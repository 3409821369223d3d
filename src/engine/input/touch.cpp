/*
 * Keeps one entry per finger for an engine. The list is created as a service on first use,
 * together with a late hook that runs EndFrame; Feed replaces or adds an entry by fingerId, and
 * EndFrame removes finished fingers and settles the rest.
 */
#include "engine/input/touch.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"

namespace Engine {

TouchInput& TouchInput::Of(Engine& engine) {
    if (TouchInput* t = engine.Service<TouchInput>()) return *t;
    TouchInput& t = engine.SetService(std::make_shared<TouchInput>());
    // The hook holds a plain reference, so the service must live as long as the hook can run.
    engine.AddLateHook([&t] { t.EndFrame(); });
    return t;
}

void TouchInput::Feed(const Touch& t) {
    for (Touch& existing : touches_)
        if (existing.fingerId == t.fingerId) {
            existing = t;
            fedThisFrame_ = true;
            return;
        }
    touches_.push_back(t);
    fedThisFrame_ = true;
}

void TouchInput::EndFrame() {
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
    fedThisFrame_ = false;
}

}  // namespace Engine
