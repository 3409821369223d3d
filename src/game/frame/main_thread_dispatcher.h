// VeyraMainThreadDispatcher: runs work handed to it from any thread on the engine's main
// thread. Work goes into one queue under a lock; each frame every live dispatcher takes a
// snapshot of the queue (clearing it under the lock) and runs the items in arrival order
// outside the lock, each as a routine started on the dispatcher it was queued on. Items
// queued while a drain runs wait for the next frame.
//
// The queueing forms (Enqueue, EnqueueAsync) always go through the queue. The dispatching
// forms (Dispatch, DispatchAsync) run the work at once on the main thread and queue it
// otherwise; Dispatch of a function with a result then blocks the calling worker until the
// main thread has run it, and returns its value or raises its failure on that worker.
//
// The main thread is the thread on which the first dispatcher of the engine registered;
// before that no thread counts as the main thread, so every dispatching form raises the
// error of Instance(). The engine must outlive every worker that calls in here.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/component.h"
#include "engine/routine/routine.h"
#include "game/frame/dispatch_task.h"

namespace Assets::Scripts {

class VeyraMainThreadDispatcher : public Engine::Component {
public:
    // Any thread: whether a registered dispatcher exists.
    static bool Exists();
    // Any thread: the registered dispatcher; throws std::runtime_error when there is none.
    // On another thread than the main one it is a stand-in that outlives every dispatcher
    // (its queueing forms reach the registered one), so a worker's reference never dangles.
    static VeyraMainThreadDispatcher& Instance();
    // Any thread: how many items wait for the next drain (diagnostics and tests).
    static std::size_t PendingCount();

    // Any thread: queues a routine to be started at the next drain. On the main thread it
    // starts on this dispatcher; on any other thread, where this dispatcher may be being
    // destroyed, on the dispatcher registered at the time of the call (none: the error of
    // Instance(), nothing queued). This dispatcher is then never touched.
    void Enqueue(Engine::Routine action);
    // Any thread: queues an action; it runs in the first step of a routine that then waits
    // one frame. A failure is written to the console as an error.
    void Enqueue(std::function<void()> action);
    // Any thread, always queued: the task ends with true after the action has run, or with
    // its failure (nothing is written to the console).
    DispatchTask<bool> EnqueueAsync(std::function<void()> action);

    // Runs at once on the main thread (a failure goes to the caller); otherwise queued on
    // Instance() and returns at once.
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F&>>
    static void Dispatch(F&& func) { DispatchAction(std::function<void()>(std::forward<F>(func))); }
    // On the main thread returns func() at once. On another thread queues it on Instance()
    // and waits (spinning with yields, no time limit) until the main thread has run it.
    template <class F, class R = std::invoke_result_t<F&>>
    requires(!std::is_void_v<R>) static R Dispatch(F&& func);

    // The same wrapped action as EnqueueAsync; on the main thread it runs at once, so the
    // task has ended when the call returns; otherwise it is queued on Instance().
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F&>>
    static DispatchTask<bool> DispatchAsync(F&& func) {
        return DispatchActionAsync(std::function<void()>(std::forward<F>(func)));
    }
    // As above; the task ends with func's result.
    template <class F, class R = std::invoke_result_t<F&>>
    requires(!std::is_void_v<R>) static DispatchTask<R> DispatchAsync(F&& func);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    using FailureSink = std::function<void(std::exception_ptr)>;
    // Queues a routine; `onNotStarted` receives the failure when the item cannot be
    // started (its dispatcher is gone or inactive, or the engine shuts down first).
    void EnqueueItem(Engine::Routine routine, FailureSink onNotStarted);
    // Queues on the registered dispatcher, read under the queue lock, so a worker never
    // touches a dispatcher the main thread is destroying. Throws the error of Instance()
    // when none is registered.
    static void EnqueueOnInstance(Engine::Routine routine, FailureSink onNotStarted);
    static Engine::Routine ActionWrapper(std::function<void()> action);
    static bool OnMainThread();
    static void DispatchAction(std::function<void()> func);
    static DispatchTask<bool> DispatchActionAsync(std::function<void()> func);

    template <class R>
    static std::function<void()> Completing(std::function<R()> func,
                                            std::shared_ptr<DispatchCompletion<R>> c) {
        return [func = std::move(func), c = std::move(c)] {
            try {
                c->Succeed(func());
            } catch (...) {
                c->Fail(std::current_exception());
            }
        };
    }
    template <class R>
    static FailureSink FailureOf(const std::shared_ptr<DispatchCompletion<R>>& c) {
        return [c](std::exception_ptr e) { c->Fail(std::move(e)); };
    }
};

template <class F, class R>
requires(!std::is_void_v<R>) R VeyraMainThreadDispatcher::Dispatch(F&& func) {
    if (OnMainThread()) return func();
    auto c = std::make_shared<DispatchCompletion<R>>();
    EnqueueOnInstance(ActionWrapper(Completing<R>(std::function<R()>(std::forward<F>(func)), c)),
                      FailureOf(c));
    return DispatchTask<R>(c).Wait();
}

template <class F, class R>
requires(!std::is_void_v<R>) DispatchTask<R> VeyraMainThreadDispatcher::DispatchAsync(F&& func) {
    auto c = std::make_shared<DispatchCompletion<R>>();
    std::function<void()> wrapped = Completing<R>(std::function<R()>(std::forward<F>(func)), c);
    if (OnMainThread())
        wrapped();
    else
        EnqueueOnInstance(ActionWrapper(std::move(wrapped)), FailureOf(c));
    return DispatchTask<R>(c);
}

}  // namespace Assets::Scripts
