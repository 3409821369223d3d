/*
 * Plays one state of a shared controller at a time and sends the events of its clip as game time
 * passes over them. Each Update first lets a latched trigger switch the state, then fires the
 * events at time 0 once, then moves the clock forward. Every switch goes through Enter, which
 * restarts the clock. An event can change the animator while it is being updated, so the state is
 * checked again after events fire.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace Engine {

const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Setting a trigger twice before it is consumed still causes only one transition.
void Animator::SetTrigger(std::string_view trigger) {
    if (!IsTriggerSet(trigger)) triggers_.emplace_back(trigger);
}

void Animator::ResetTrigger(std::string_view trigger) {
    std::erase_if(triggers_, [&](const std::string& t) { return t == trigger; });
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

bool Animator::Play(std::string_view state) {
    if (!controller) return false;
    const AnimatorState* s = controller->FindState(state);
    if (!s) return false;
    Enter(s);
    return true;
}

// A state chosen with Play before the first frame is kept.
void Animator::Start() {
    if (!current_ && controller && !controller->states.empty()) Enter(&controller->states.front());
}

// The pointer refers into controller->states. Clearing firedAtStart_ makes the next Update that
// plays this state send its time-0 events.
void Animator::Enter(const AnimatorState* s) {
    current_ = s;
    state_ = s->name;
    time_ = 0;
    firedAtStart_ = false;
}

void Animator::ApplyTriggers() {
    if (!controller || triggers_.empty()) return;
    // List order is priority, and at most one transition is taken per call. A trigger without a
    // usable transition stays set.
    for (const auto& tr : controller->transitions) {
        if (!tr.from.empty() && tr.from != state_) continue;
        if (!IsTriggerSet(tr.trigger)) continue;
        const AnimatorState* to = controller->FindState(tr.to);
        if (!to) continue;
        ResetTrigger(tr.trigger);
        Enter(to);
        return;
    }
}

// Fires the events whose time lies in (from, to], or [from, to] when includeFrom.
void Animator::FireEvents(float from, float to, bool includeFrom) {
    const AnimationClip& clip = *current_->clip;
    const AnimatorState* playing = current_;
    for (const auto& ev : clip.events) {
        bool hit =
            includeFrom ? (ev.time >= from && ev.time <= to) : (ev.time > from && ev.time <= to);
        if (!hit) continue;
        gameObject().SendMessage(ev.function);
        // An event may switch the state, disable the animator or deactivate the object.
        if (current_ != playing || !isActiveAndEnabled()) return;
    }
}

void Animator::Update() {
    if (!current_) Start();
    ApplyTriggers();
    if (!current_ || !current_->clip) return;
    const AnimationClip& clip = *current_->clip;
    if (!firedAtStart_) {
        firedAtStart_ = true;
        FireEvents(0, 0, true);
        if (!current_ || !current_->clip || !isActiveAndEnabled()) return;
    }
    // With no time passing, the start events above have still fired, but the clock and the state
    // stay put.
    float dt = gameObject().engine().time().deltaTime * speed;
    if (dt <= 0) return;
    const AnimatorState* playing = current_;
    float t0 = time_;
    float t1 = time_ + dt;
    if (clip.length <= 0) {
        if (!clip.loop && !current_->next.empty()) Play(current_->next);
        return;
    }
    // A long frame may cross the end of a looping clip more than once; each lap fires its events.
    int laps = 0;
    // With length 1, time 0.9 and a step of 1.3, t1 is 2.2: two laps end and time_ becomes 0.2.
    // Landing exactly on the end does not count as passing it, so `next` is entered on a later
    // frame.
    while (t1 > clip.length) {
        FireEvents(t0, clip.length, false);
        if (current_ != playing || !isActiveAndEnabled()) return;
        // Time left over past the end is dropped; the next state starts at 0.
        if (!clip.loop) {
            time_ = clip.length;
            if (!current_->next.empty()) Play(current_->next);
            return;
        }
        t1 -= clip.length;
        t0 = 0;
        if (++laps > 64) {  // a tiny clip in a huge frame: stop firing, keep the phase
            t1 = std::fmod(t1, clip.length);
            break;
        }
        FireEvents(0, 0, true);
        if (current_ != playing || !isActiveAndEnabled()) return;
    }
    FireEvents(t0, t1, false);
    if (current_ == playing) time_ = t1;
}

}  // namespace Engine
