// DispatchTask<T>: the result of the dispatcher's asynchronous forms. It ends once, with a
// value or with the failure the work raised, and may be read from any thread: a routine
// or Engine::Task awaits it (`T v = co_await task;`, resumed in the routine pass on the
// main thread), a worker thread calls Wait(). ToTask() turns it into an Engine::Task<T>
// for flows written against that type (main thread only).
#pragma once

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "engine/routine/routine.h"
#include "engine/routine/task.h"

namespace Assets::Scripts {

// The shared completion of one piece of dispatched work. The value or failure is written
// before `done` (release); readers load `done` with acquire before reading them.
//
// The failure is handed over, not shared: the first read moves it out and rethrows it, so
// the failure object ends its life on the reading thread (its reference count lives in the
// C++ runtime, where a thread checker cannot see it). Later reads raise a
// std::runtime_error with the same message. Reads are meant for one reader at a time.
template <class T>
struct DispatchCompletion {
    std::atomic<bool> done{false};
    std::optional<T> value;
    std::exception_ptr error;
    std::string errorMessage;
    bool failed = false;

    void Succeed(T v) {
        value.emplace(std::move(v));
        done.store(true, std::memory_order_release);
    }
    void Fail(std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            errorMessage = x.what();
        } catch (...) {
            errorMessage = "unknown failure";
        }
        error = std::move(e);
        failed = true;
        done.store(true, std::memory_order_release);
    }
    // Call after `done` was seen: the value, or the failure raised on this thread.
    T Take() {
        if (failed) {
            if (std::exception_ptr e = std::exchange(error, nullptr)) std::rethrow_exception(e);
            throw std::runtime_error(errorMessage);
        }
        return *value;
    }
};

template <class T>
class DispatchTask {
public:
    explicit DispatchTask(std::shared_ptr<DispatchCompletion<T>> c) : c_(std::move(c)) {}

    bool IsDone() const { return c_->done.load(std::memory_order_acquire); }
    // True once the task has ended with a failure.
    bool IsFaulted() const { return IsDone() && c_->failed; }
    // The value of an ended task; raises its failure. Throws std::logic_error before the
    // task has ended.
    T Get() const {
        if (!IsDone()) throw std::logic_error("DispatchTask read before it ended");
        return c_->Take();
    }
    // Blocks a worker thread (yielding its time slice) until the task has ended, then
    // returns Get(). Never call it on the main thread: the work would never run.
    T Wait() const {
        while (!IsDone()) std::this_thread::yield();
        return Get();
    }

    struct Awaiter {
        std::shared_ptr<DispatchCompletion<T>> c;
        bool await_ready() const noexcept { return c->done.load(std::memory_order_acquire); }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) {
            Engine::CoState& s = h.promise().state;
            s.wait = Engine::WaitKind::Until;
            s.waitFrame = Engine::CurrentFrame();
            s.predicate = [c = c] { return c->done.load(std::memory_order_acquire); };
        }
        T await_resume() { return c->Take(); }
    };
    Awaiter operator co_await() const { return Awaiter{c_}; }

    // An Engine::Task<T> that ends with this task's value or failure. Main thread only.
    static Engine::Task<T> ToTask(DispatchTask task) { co_return co_await task; }
    Engine::Task<T> AsTask() const { return ToTask(*this); }

private:
    std::shared_ptr<DispatchCompletion<T>> c_;
};

}  // namespace Assets::Scripts
