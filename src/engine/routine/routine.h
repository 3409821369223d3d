// Routine: a frame-stepped coroutine owned by a component.
//
//   Engine::Routine Blink() {
//       while (true) { co_await Wait::Seconds(0.5f); Toggle(); }
//   }
//   StartRoutine(Blink());
//
// Waits: Wait::Seconds (game time), Wait::Realtime (unscaled time), Wait::NextFrame(),
// Wait::Until(pred) (tested once per frame), co_await of a RoutineHandle, of another
// Routine (started on the same component and awaited), of a Task<T>, and of anything with
// a cheap IsDone() (an HTTP operation, an async scene load), tested once per frame.
#pragma once

#include <concepts>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/routine/scheduler.h"

namespace Engine {

class Routine;
struct RoutineHandle;  // engine/core/component.h

namespace Wait {
struct Seconds {
    float seconds;
};
struct Realtime {
    float seconds;
};
struct NextFrame {};
struct Until {
    std::function<bool()> predicate;
};
}  // namespace Wait

// Anything the scheduler can poll for completion.
template <class A>
concept HasMemberCoAwait = requires(A&& a) { static_cast<A&&>(a).operator co_await(); };
template <class A>
concept IsAwaiter = requires(A& a) { a.await_ready(); };
template <class T>
concept PollableOp = !HasMemberCoAwait<T> && !IsAwaiter<T> && requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};
template <class P>
concept PollablePtr = requires(const P& p) {
    { p->IsDone() } -> std::convertible_to<bool>;
};

Scheduler& CurrentScheduler();
double CurrentGameTime();
double CurrentRealTime();
std::int64_t CurrentFrame();

// Awaitable that records a wait on the awaiting coroutine's state.
struct WaitAwaiter {
    CoState* state;
    WaitKind kind;
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<CoStatus> child;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) {
        state->wait = kind;
        state->waitFrame = CurrentFrame();
        state->until = until;
        state->predicate = std::move(predicate);
        state->childStatus = std::move(child);
    }
    void await_resume() const noexcept {}
};

// The promise part shared by routines and tasks: turns every awaited thing into a wait.
struct CoPromiseBase {
    CoState state;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept {
            CurrentScheduler().OnFinished(h.promise().state);
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state.error = std::current_exception(); }

    WaitAwaiter await_transform(Wait::Seconds w) {
        return {&state, WaitKind::GameTime, CurrentGameTime() + w.seconds, {}, {}};
    }
    WaitAwaiter await_transform(Wait::Realtime w) {
        return {&state, WaitKind::RealTime, CurrentRealTime() + w.seconds, {}, {}};
    }
    WaitAwaiter await_transform(Wait::NextFrame) {
        return {&state, WaitKind::NextFrame, 0, {}, {}};
    }
    WaitAwaiter await_transform(Wait::Until w) {
        return {&state, WaitKind::Until, 0, std::move(w.predicate), {}};
    }
    template <PollableOp Op>
    WaitAwaiter await_transform(Op& op) {
        return {&state, WaitKind::Until, 0, [p = &op] { return p->IsDone(); }, {}};
    }
    template <PollablePtr P>
    WaitAwaiter await_transform(const P& p) {
        return {&state, WaitKind::Until, 0, [p] { return p == nullptr || p->IsDone(); }, {}};
    }
    struct ChildAwaiter {
        CoState* state;
        std::shared_ptr<CoStatus> child;
        bool await_ready() const noexcept { return !child || child->done; }
        void await_suspend(std::coroutine_handle<>) {
            state->wait = WaitKind::Child;
            state->waitFrame = CurrentFrame();
            state->childStatus = child;
        }
        void await_resume() const noexcept {}
    };
    ChildAwaiter await_transform(RoutineHandle h);
    ChildAwaiter await_transform(Routine&& r);
    // Task awaiters and other custom awaitables pass through unchanged.
    template <class A>
        requires IsAwaiter<std::remove_cvref_t<A>>
    A&& await_transform(A&& a) {
        return std::forward<A>(a);
    }
    template <class A>
        requires HasMemberCoAwait<A>
    auto await_transform(A&& a) {
        return std::forward<A>(a).operator co_await();
    }
};

class Routine {
public:
    struct promise_type : CoPromiseBase {
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        void return_void() {}
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Hands the coroutine to the scheduler (used by Component::StartRoutine).
    CoState& Release() {
        auto h = std::exchange(handle_, {});
        h.promise().state.handle = h;
        return h.promise().state;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace Engine
