/*
 * Polls suspended coroutines once per Tick, resumes those whose wait is over and destroys the
 * frames of those that ended. Start lists a state in live_, or in pending_ while a pass runs, so
 * live_ does not grow under Tick's loops. Stopping and finishing only set flags, because the frame
 * may still be executing; Collect frees it at the end of a Tick. Waiters watch the shared
 * CoStatus, which outlives the frame.
 */
#include "engine/routine/scheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/core/hook_call.h"
#include "engine/routine/routine.h"
#include "engine/routine/task.h"

namespace Engine {

Scheduler& CurrentScheduler() { return Engine::Current().scheduler(); }
double CurrentGameTime() { return Engine::Current().time().time; }
double CurrentRealTime() { return Engine::Current().time().unscaledTime; }
std::int64_t CurrentFrame() { return Engine::Current().time().frameCount; }

void AdoptTask(CoState& state) {
    Scheduler& s = CurrentScheduler();
    state.id = s.NextId();
    s.Start(state);
}

void ReportUnobservedTaskFailure(const std::exception_ptr& error) {
    // TaskResult's destructor calls this and may run when no engine is current; there is then no
    // console, and the failure is dropped.
    if (!Engine::HasCurrent()) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Engine::Current().console().Error(std::string("Unhandled task error: ") + e.what());
    } catch (...) {
        Engine::Current().console().Error("Unhandled task error: unknown failure");
    }
}

Scheduler::~Scheduler() { Clear(); }

// The life token is checked before the raw owner pointer is handed out, since the component can
// die while its coroutine is still listed.
const Component* Scheduler::OwnerOf(const CoState& state) {
    return state.owner && state.ownerLife && state.ownerLife->alive ? state.owner : nullptr;
}

void Scheduler::Start(CoState& state) {
    if (state.id == 0) state.id = NextId();
    state.scheduled = true;
    (inPass_ ? pending_ : live_).push_back(&state);
    // Tasks are adopted from their first suspension point and keep running inline.
    if (!state.isTask) Resume(state);
}

void Scheduler::Resume(CoState& state) {
    if (state.stopped || state.finished) return;
    // Cleared before resuming, because the body records its next wait during resume() and a later
    // reset would wipe it.
    state.wait = WaitKind::None;
    state.handle.resume();
}

void Scheduler::OnFinished(CoState& state) {
    state.finished = true;
    state.status->done = true;
    state.status->failed = state.error != nullptr;
    needCollect_ = true;
    // A task's error is not reported here: its TaskResult rethrows it to whoever awaits, or
    // reports it on destruction if nobody looked.
    if (state.error && !state.isTask)
        HookDetail::ReportHook(OwnerOf(state), "A routine step", {}, state.error);
}

bool Scheduler::Ready(const CoState& s) const {
    const Time& t = engine_.time();
    switch (s.wait) {
        case WaitKind::None: return false;
        case WaitKind::NextFrame: return t.frameCount > s.waitFrame;
        // Wait::Seconds(0.5f) set in frame 10 at time 2.0 ends in the first frame after 10 whose
        // time is at least 2.5. Even a zero wait therefore skips to a later frame.
        case WaitKind::GameTime: return t.frameCount > s.waitFrame && t.time >= s.until;
        case WaitKind::RealTime: return t.frameCount > s.waitFrame && t.unscaledTime >= s.until;
        case WaitKind::Until: return t.frameCount > s.waitFrame && s.predicate && s.predicate();
        case WaitKind::Child: return !s.childStatus || s.childStatus->done;
    }
    return false;
}

void Scheduler::Tick() {
    inPass_ = true;
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
        CoState* s = live_[i];
        if (s->stopped || s->finished) continue;
        // An inactive owner ends the routine for good rather than pausing it. Setting done lets a
        // coroutine awaiting it go on.
        if (s->owner && (!s->ownerLife->alive || !s->owner->gameObject().activeInHierarchy())) {
            s->stopped = true;
            s->status->done = true;
            needCollect_ = true;
            continue;
        }
        // Stays true if Ready throws, as a Wait::Until predicate can; the coroutine is then
        // stopped instead of being tested again.
        bool ready = false, failed = true;
        CallHook(OwnerOf(*s), "A routine's wait condition", [&] {
            ready = Ready(*s);
            failed = false;
        });
        if (failed) {
            s->stopped = true;
            s->status->done = true;
            needCollect_ = true;
            continue;
        }
        if (ready) Resume(*s);
    }
    // Coroutines whose awaited child finished during this pass continue in this frame.
    for (bool woke = true; woke;) {
        // Sweeps repeat until one wakes nothing. If A awaits B and B awaits C, listed in that
        // order, C's end wakes B in one sweep and, if B then finishes, A in the next.
        woke = false;
        for (std::size_t i = 0; i < live_.size(); ++i) {
            CoState* s = live_[i];
            if (!s->stopped && !s->finished && s->wait == WaitKind::Child && s->childStatus &&
                s->childStatus->done) {
                Resume(*s);
                woke = true;
            }
        }
    }
    inPass_ = false;
    // Merged before Collect, which looks only at live_, so a coroutine that started and finished
    // within this pass is freed too.
    live_.insert(live_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    if (needCollect_) Collect();
}

void Scheduler::Collect() {
    needCollect_ = false;
    std::vector<std::coroutine_handle<>> dead;
    auto keep = [&](CoState* s) {
        if (s->finished || s->stopped) {
            dead.push_back(s->handle);
            return false;
        }
        return true;
    };
    live_.erase(std::remove_if(live_.begin(), live_.end(), [&](CoState* s) { return !keep(s); }),
                live_.end());
    // The states live inside these frames, so they leave live_ first; destructors run here may
    // call back into the scheduler.
    for (auto h : dead) h.destroy();
}

void Scheduler::Stop(std::uint64_t id) {
    for (auto* list : {&live_, &pending_})
        for (CoState* s : *list)
            if (s->id == id && !s->finished) {
                s->stopped = true;
                s->status->done = true;
                needCollect_ = true;
            }
}

void Scheduler::StopOwnedBy(const Component* owner) {
    for (auto* list : {&live_, &pending_})
        for (CoState* s : *list)
            if (s->owner == owner && !s->finished) {
                s->stopped = true;
                s->status->done = true;
                needCollect_ = true;
            }
}

std::size_t Scheduler::Count() const {
    std::size_t n = 0;
    for (auto* list : {&live_, &pending_})
        for (CoState* s : *list)
            if (!s->finished && !s->stopped) ++n;
    return n;
}

bool Scheduler::IsRunning(std::uint64_t id) const {
    for (auto* list : {&live_, &pending_})
        for (CoState* s : *list)
            if (s->id == id) return !s->finished && !s->stopped;
    return false;
}

// Null once the coroutine has been collected or if the id is unknown; ChildAwaiter treats null as
// finished and does not suspend.
std::shared_ptr<CoStatus> Scheduler::StatusOf(std::uint64_t id) const {
    for (auto* list : {&live_, &pending_})
        for (CoState* s : *list)
            if (s->id == id) return s->status;
    return nullptr;
}

// Both lists are emptied first, so a destructor that calls Stop or Count never meets a freed
// state. No coroutine may be executing at this point.
void Scheduler::Clear() {
    std::vector<CoState*> all;
    all.swap(live_);
    all.insert(all.end(), pending_.begin(), pending_.end());
    pending_.clear();
    for (CoState* s : all) s->handle.destroy();
}

// ---- awaiting routines

CoPromiseBase::ChildAwaiter CoPromiseBase::await_transform(RoutineHandle h) {
    return {&state, CurrentScheduler().StatusOf(h.id)};
}

CoPromiseBase::ChildAwaiter CoPromiseBase::await_transform(Routine&& r) {
    if (!r) return {&state, nullptr};
    if (state.owner) {
        RoutineHandle h = state.owner->StartRoutine(std::move(r));
        return {&state, CurrentScheduler().StatusOf(h.id)};
    }
    // Without an owner the scheduler takes the frame directly. The child's status can still be
    // read if its first step finished it, as frames are freed only later.
    CoState& child = r.Release();
    CurrentScheduler().Start(child);
    return {&state, child.status};
}

}  // namespace Engine
