// Tweens: move a transform's local position to a target over a duration (game time) with a
// named easing curve. Driven by the engine's late hook; a tween whose object is destroyed
// simply ends. Starting a new tween does not stop one already under way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace Engine {

class Engine;
class SceneObject;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, InOutSine };

// Eased fraction for t in [0, 1].
float Evaluate(Ease ease, float t);
// Curve by name ("Linear", "InOutQuad", ...); Linear for an unknown name.
Ease EaseFromName(std::string_view name);

class Tweener {
public:
    explicit Tweener(Engine& engine);
    ~Tweener();
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    void MoveLocal(SceneObject& target, Vector3 to, float durationSeconds, Ease ease);
    int activeCount() const { return static_cast<int>(tweens_.size()); }
    void Step();

    // The tweener of the current engine, created on first use.
    static Tweener& Of(Engine& engine);

private:
    struct Move {
        Ref<SceneObject> target;
        Vector3 from, to;
        float duration;
        float elapsed;
        Ease ease;
    };
    Engine& engine_;
    std::vector<Move> tweens_;
    std::uint64_t hook_ = 0;
};

}  // namespace Engine
