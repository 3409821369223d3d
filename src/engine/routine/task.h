// Task<T>: an awaited asynchronous flow (cloud calls, sign-in steps). A task starts at
// once, runs until its first wait, and resumes on the main thread in the engine's routine
// pass. A task nobody awaits still runs to its end; a failure that nobody observes is
// written to the console as an unhandled error.
//
//   Engine::Task<int> Answer() { co_await Wait::Seconds(1); co_return 42; }
//   Engine::Task<> Flow() { int v = co_await Answer(); ... }
//
// Callback-style services are awaited with Await<T>:
//   auto r = co_await Await<Result>([&](auto done) { service.SignIn(user, pw, done); });
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/routine/routine.h"

namespace Engine {

void ReportUnobservedTaskFailure(const std::exception_ptr& error);

template <class T>
struct TaskResult {
    std::shared_ptr<CoStatus> status;
    std::optional<T> value;
    std::exception_ptr error;
    bool observed = false;
    ~TaskResult() {
        if (error && !observed) ReportUnobservedTaskFailure(error);
    }
};
template <>
struct TaskResult<void> {
    std::shared_ptr<CoStatus> status;
    std::exception_ptr error;
    bool observed = false;
    ~TaskResult() {
        if (error && !observed) ReportUnobservedTaskFailure(error);
    }
};

void AdoptTask(CoState& state);

template <class T>
struct TaskPromiseBase : CoPromiseBase {
    std::shared_ptr<TaskResult<T>> result = std::make_shared<TaskResult<T>>();
    TaskPromiseBase() {
        state.isTask = true;
        result->status = state.status;
    }
    struct EagerStart {
        CoState* state;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> h) {
            state->handle = h;
            AdoptTask(*state);
            return false;  // keep running: the first step happens inside the call
        }
        void await_resume() const noexcept {}
    };
    EagerStart initial_suspend() noexcept { return {&state}; }
    void unhandled_exception() {
        state.error = std::current_exception();
        result->error = state.error;
    }
};

// How a task's body hands back its result: a value, or nothing for Task<void>.
template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    template <class U>
    void return_value(U&& v) {
        this->result->value.emplace(std::forward<U>(v));
    }
};
template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    void return_void() {}
};

template <class T = void>
class Task {
public:
    struct promise_type : TaskPromise<T> {
        Task get_return_object() { return Task(this->result); }
    };

    Task() = default;
    bool IsDone() const { return !result_ || result_->status->done; }
    bool IsFaulted() const { return result_ && result_->error != nullptr; }

    struct Awaiter {
        std::shared_ptr<TaskResult<T>> r;
        bool await_ready() const noexcept { return r->status->done; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            CoState& s = h.promise().state;
            s.wait = WaitKind::Child;
            s.waitFrame = CurrentFrame();
            s.childStatus = r->status;
        }
        T await_resume() {
            r->observed = true;
            if (r->error) std::rethrow_exception(r->error);
            if constexpr (!std::is_void_v<T>) return std::move(*r->value);
        }
    };
    Awaiter operator co_await() const { return Awaiter{result_}; }
    // The result of a finished task (rethrows its failure).
    T Get() const {
        result_->observed = true;
        if (result_->error) std::rethrow_exception(result_->error);
        if constexpr (!std::is_void_v<T>) return *result_->value;
    }

private:
    explicit Task(std::shared_ptr<TaskResult<T>> r) : result_(std::move(r)) {}
    std::shared_ptr<TaskResult<T>> result_;
};

// Awaits a callback-style asynchronous call. `start` receives a completion function and
// must arrange for it to be called once, on the main thread.
template <class T>
struct Await {
    struct Slot {
        std::optional<T> value;
    };
    std::function<void(std::function<void(T)>)> start;
    std::shared_ptr<Slot> slot = std::make_shared<Slot>();

    explicit Await(std::function<void(std::function<void(T)>)> s) : start(std::move(s)) {}
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
        auto sl = slot;
        start([sl](T v) {
            if (!sl->value) sl->value.emplace(std::move(v));
        });
        if (slot->value) return false;
        CoState& s = h.promise().state;
        s.wait = WaitKind::Until;
        s.waitFrame = CurrentFrame();
        s.predicate = [sl] { return sl->value.has_value(); };
        return true;
    }
    T await_resume() { return std::move(*slot->value); }
};

}  // namespace Engine
