// Animator: a small state machine of animation clips. States switch on named triggers
// (SetTrigger); a clip has a length in seconds of game time, a loop flag and events at given
// times that call a named operation on the object's components (SceneObject::SendMessage).
// A clip that does not loop moves to its state's `next` state when it ends (or holds its last
// frame when there is none). Playback is ticked in game time, so it stands still at time scale 0.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object_storage.h"

namespace Engine {

struct AnimationEvent {
    float time = 0;        // seconds from the clip's start, 0 ≤ time ≤ length
    std::string function;  // named operation sent to the object's components
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds; a clip of length 0 ends (and fires its events) at once
    bool loop = false;
    std::vector<AnimationEvent> events;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // may be empty: a state that only waits
    std::string next;                           // state entered when a non-looping clip ends
};

// A trigger moves the animator from `from` (empty: from any state) to `to`.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::string trigger;
};

// Shared, immutable description of states and transitions (one per enemy kind, say).
struct AnimatorController {
    std::vector<AnimatorState> states;  // the first is the entry state
    std::vector<AnimatorTransition> transitions;
    const AnimatorState* FindState(std::string_view name) const;
};

class Animator : public Component {
public:
    std::shared_ptr<const AnimatorController> controller;
    float speed = 1;  // playback rate

    // Room for a latched trigger from the start, so that setting one in play takes no storage.
    Animator() { triggers_.reserve(1); }

    // Sets a trigger; it is consumed by the first transition that it fires (this frame or a
    // later one) and stays set until then, as a latch.
    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;

    // The state being played (empty before the first frame without a controller).
    const std::string& currentState() const { return state_; }
    // Seconds played in the current state (wrapping for looping clips).
    float stateTime() const { return time_; }
    // Jumps to a state at its start; false when the controller has no such state.
    bool Play(std::string_view state);

    void Start() override;
    void Update() override;

private:
    void ApplyTriggers();
    void Enter(const AnimatorState* s);
    void FireEvents(float from, float to, bool includeFrom);

    const AnimatorState* current_ = nullptr;
    std::string state_;
    float time_ = 0;
    bool firedAtStart_ = false;
    std::vector<std::string, ObjectStorage::Allocator<std::string>> triggers_;
};

}  // namespace Engine
