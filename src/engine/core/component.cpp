/*
 * Gives a component its link to the engine: most calls look up the engine through the owning
 * object and hand over the component itself. The enabled flag and the routine count are the state
 * changed here; scheduling and hook calls happen in the engine. A component must be attached to an
 * object before these methods are used, since they dereference object_.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/routine/routine.h"

namespace Engine {

Component::~Component() { MarkDead(); }

Transform& Component::transform() const { return object_->transform(); }

const std::string& Component::name() const { return object_->name(); }

bool Component::CompareTag(std::string_view tag) const { return object_->CompareTag(tag); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    // Setting the current value again must not run the hooks a second time.
    if (enabled_ == on) return;
    enabled_ = on;
    EngineInternals::EnabledChanged(object_->engine(), *this, on);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    Engine& e = object_->engine();
    if (!routine) return {};
    // Only the object's state counts here: a disabled component on an active object can still
    // start routines.
    if (!object_->activeInHierarchy() || object_->IsDestroyQueued() || destroyQueued_) {
        e.console().Error("Coroutine couldn't be started because the the game object '" +
                          object_->name() + "' is inactive!");
        return {};
    }
    CoState& s = routine.Release();
    // The owner fields must be filled in before Start, which runs the first step.
    s.owner = this;
    s.ownerLife = Life();
    s.id = e.scheduler().NextId();
    ++routineCount_;
    // The id is copied out first, so s need not be read after that step.
    RoutineHandle h{s.id};
    e.scheduler().Start(s);
    return h;
}

void Component::StopRoutine(RoutineHandle handle) {
    if (handle) object_->engine().scheduler().Stop(handle.id);
}

void Component::StopAllRoutines() {
    if (routineCount_ > 0) object_->engine().scheduler().StopOwnedBy(this);
}

bool Component::CallOperation(std::string_view op) {
    for (const Operation& o : Operations())
        if (o.name == op) {
            o.call(*this);
            return true;
        }
    return false;
}

void Component::Invoke(std::string name, float delaySeconds) {
    // No function means a lookup by name when due; -1 marks a single call.
    EngineInternals::AddInvoke(object_->engine(), *this, std::move(name), nullptr, delaySeconds,
                               -1);
}

void Component::Invoke(std::string name, std::function<void()> fn, float delaySeconds) {
    EngineInternals::AddInvoke(object_->engine(), *this, std::move(name), std::move(fn),
                               delaySeconds, -1);
}

void Component::InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds) {
    // A negative interval becomes 0, because below 0 would mean a single call.
    EngineInternals::AddInvoke(object_->engine(), *this, std::move(name), nullptr, delaySeconds,
                               repeatSeconds < 0 ? 0 : repeatSeconds);
}

void Component::InvokeRepeating(std::string name, std::function<void()> fn, float delaySeconds,
                                float repeatSeconds) {
    EngineInternals::AddInvoke(object_->engine(), *this, std::move(name), std::move(fn),
                               delaySeconds, repeatSeconds < 0 ? 0 : repeatSeconds);
}

void Component::CancelInvoke(std::string_view name) {
    EngineInternals::CancelInvoke(object_->engine(), *this, name, false);
}

void Component::CancelInvoke() {
    EngineInternals::CancelInvoke(object_->engine(), *this, {}, true);
}

bool Component::IsInvoking(std::string_view name) const {
    return EngineInternals::IsInvoking(object_->engine(), *this, name);
}

}  // namespace Engine
