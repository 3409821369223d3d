/*
 * Moves objects along easing curves, one step per late hook. The constructor registers Step with
 * the engine, MoveLocal queues a move, and Step advances the queued moves by the frame's
 * deltaTime, writes the positions and drops those that are done. Evaluate turns elapsed time into
 * the fraction of the way covered.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/engine.h"

namespace Engine {

float Evaluate(Ease e, float t) {
    // Step passes elapsed / duration, which can exceed 1 on the last frame; the clamp makes the
    // move end on its target.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            // Goes past 1 before settling: t = 0.5 gives about 1.09, so the object overshoots its
            // target and comes back.
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        }
        case Ease::InOutSine: return -(std::cos(Mathf::PI * t) - 1) / 2;
    }
    return t;
}

Ease EaseFromName(std::string_view n) {
    static const std::pair<std::string_view, Ease> names[] = {
        {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},     {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},   {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"OutBack", Ease::OutBack}, {"InOutSine", Ease::InOutSine}};
    // The match is exact, including case.
    for (auto& [name, e] : names)
        if (name == n) return e;
    return Ease::Linear;
}

Tweener::Tweener(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddLateHook([this] { Step(); });
}

Tweener::~Tweener() {
    // The hook captures this, so it must not outlive the tweener. When engine_ is not the current
    // engine, it is not called at all.
    if (Engine::HasCurrent() && &Engine::Current() == &engine_) engine_.RemoveHook(hook_);
}

void Tweener::MoveLocal(SceneObject& target, Vector3 to, float duration, Ease ease) {
    // The start is read now, so a move begun during another sets out from wherever that one has
    // brought the object.
    Move m{Ref<SceneObject>(&target), target.transform().localPosition(), to, duration, 0, ease};
    if (duration <= 0) {
        target.transform().SetLocalPosition(to);
        return;
    }
    tweens_.push_back(m);
}

void Tweener::Step() {
    float dt = engine_.time().deltaTime;
    for (auto& m : tweens_) {
        SceneObject* o = m.target.get();
        if (!o) continue;
        m.elapsed += dt;
        float f = Evaluate(m.ease, m.duration > 0 ? m.elapsed / m.duration : 1);
        // With two moves on one object, the one added later writes last and decides the position.
        o->transform().SetLocalPosition(m.from + (m.to - m.from) * f);
    }
    // Erased only after the write above: a 0.5 s move stepped by 0.2 s reaches 0.6, is placed at
    // its end, then goes.
    std::erase_if(tweens_, [](const Move& m) { return !m.target || m.elapsed >= m.duration; });
}

Tweener& Tweener::Of(Engine& engine) {
    if (Tweener* t = engine.Service<Tweener>()) return *t;
    return engine.SetService(std::make_shared<Tweener>(engine));
}

}  // namespace Engine
