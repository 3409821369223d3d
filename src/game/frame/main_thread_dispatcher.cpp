#include "game/frame/main_thread_dispatcher.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/engine.h"

namespace Assets::Scripts {

namespace {

constexpr const char* kNoDispatcher =
    "VeyraMainThreadDispatcher could not find the VeyraMainThreadDispatcher object. Please "
    "ensure you have added the MainThreadExecutor Template to your scene.";
constexpr const char* kNotStarted =
    "VeyraMainThreadDispatcher could not start queued work: the dispatcher it was queued on "
    "is destroyed or inactive.";
constexpr const char* kShutDown =
    "VeyraMainThreadDispatcher was shut down before the queued work ran.";

struct QueueItem {
    Engine::Routine routine;
    Engine::Ref<VeyraMainThreadDispatcher> target;
    std::function<void(std::exception_ptr)> onNotStarted;
};

// State shared with worker threads. Owned by the engine's statics, published to workers
// through g_shared while it lives.
struct SharedState {
    std::mutex queueLock;          // guards `queue` only; never held while work runs
    std::vector<QueueItem> queue;  // oldest first
    std::atomic<VeyraMainThreadDispatcher*> instance{nullptr};
    std::atomic<std::thread::id> mainThread{};  // none until the first dispatcher registers
    // The registered dispatcher as a handle for queue items; guarded by queueLock and
    // cleared (in the destruction hook) before the dispatcher's memory goes away.
    Engine::Ref<VeyraMainThreadDispatcher> registered;

    ~SharedState() {
        // Work that never ran: a waiting worker gets a failure rather than waiting forever.
        for (QueueItem& item : queue)
            if (item.onNotStarted)
                item.onNotStarted(std::make_exception_ptr(std::runtime_error(kShutDown)));
    }
};

std::atomic<SharedState*> g_shared{nullptr};

// Per-engine statics; created on the main thread by the first dispatcher's creation hook.
struct DispatcherStatics {
    std::unique_ptr<SharedState> shared = std::make_unique<SharedState>();
    DispatcherStatics() { g_shared.store(shared.get(), std::memory_order_release); }
    ~DispatcherStatics() {
        SharedState* expected = shared.get();
        g_shared.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    }
    DispatcherStatics(const DispatcherStatics&) = delete;
    DispatcherStatics& operator=(const DispatcherStatics&) = delete;
};

SharedState& MainThreadState() {
    return *Engine::Engine::Current().Static<DispatcherStatics>().shared;
}
SharedState* AnyThreadState() {
    return g_shared.load(std::memory_order_acquire);
}

}  // namespace

bool VeyraMainThreadDispatcher::Exists() {
    SharedState* s = AnyThreadState();
    return s && s->instance.load(std::memory_order_acquire) != nullptr;
}

VeyraMainThreadDispatcher& VeyraMainThreadDispatcher::Instance() {
    SharedState* s = AnyThreadState();
    VeyraMainThreadDispatcher* d = s ? s->instance.load(std::memory_order_acquire) : nullptr;
    if (!d) throw std::runtime_error(kNoDispatcher);
    if (OnMainThread()) return *d;
    // Another thread must never hold a reference to the registered component: the main thread
    // may destroy it while the worker is still calling through the reference. Workers get a
    // stand-in that lives as long as the process; what a worker can do with it (queue work)
    // goes to the dispatcher registered at that moment, read under the queue lock.
    static VeyraMainThreadDispatcher* const workerSide = new VeyraMainThreadDispatcher();
    return *workerSide;
}

std::size_t VeyraMainThreadDispatcher::PendingCount() {
    SharedState* s = AnyThreadState();
    if (!s) return 0;
    std::lock_guard<std::mutex> lock(s->queueLock);
    return s->queue.size();
}

bool VeyraMainThreadDispatcher::OnMainThread() {
    SharedState* s = AnyThreadState();
    return s && s->mainThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void VeyraMainThreadDispatcher::Awake() {
    SharedState& s = MainThreadState();
    if (s.instance.load(std::memory_order_acquire) != nullptr) return;  // unregistered copy
    s.mainThread.store(std::this_thread::get_id(), std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        s.registered = this;
    }
    s.instance.store(this, std::memory_order_release);
    gameObject().engine().DontDestroyOnLoad(gameObject());
}

void VeyraMainThreadDispatcher::OnDestroy() {
    SharedState& s = MainThreadState();
    VeyraMainThreadDispatcher* self = this;
    if (s.instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel)) {
        std::lock_guard<std::mutex> lock(s.queueLock);
        s.registered.reset();
    }
}

void VeyraMainThreadDispatcher::Update() {
    SharedState& s = MainThreadState();
    std::vector<QueueItem> batch;
    {
        std::lock_guard<std::mutex> lock(s.queueLock);
        batch.swap(s.queue);
    }
    Engine::Console& console = gameObject().engine().console();
    for (QueueItem& item : batch) {
        VeyraMainThreadDispatcher* target = item.target.get();
        if (!target || !target->gameObject().activeInHierarchy() ||
            target->gameObject().IsDestroyQueued()) {
            auto failure = std::make_exception_ptr(std::runtime_error(kNotStarted));
            if (item.onNotStarted)
                item.onNotStarted(failure);
            else
                console.Error(kNotStarted);
            continue;
        }
        // The routine's first step (for a wrapped action: the action) runs inside this call;
        // a failure there is reported by the routine layer and ends that item only.
        target->StartRoutine(std::move(item.routine));
    }
}

void VeyraMainThreadDispatcher::EnqueueItem(Engine::Routine routine, FailureSink onNotStarted) {
    // Only the main thread may look at this dispatcher: it is the thread that destroys
    // dispatchers, so from any other thread `this` (typically what Instance() returned a
    // moment ago) may already be going away. There the item goes to the dispatcher that is
    // registered when it is queued, read under the queue lock.
    if (!OnMainThread()) {
        EnqueueOnInstance(std::move(routine), std::move(onNotStarted));
        return;
    }
    SharedState* s = AnyThreadState();
    if (!s) throw std::runtime_error(kNoDispatcher);
    QueueItem item{std::move(routine), Engine::Ref<VeyraMainThreadDispatcher>(this),
                   std::move(onNotStarted)};
    std::lock_guard<std::mutex> lock(s->queueLock);
    s->queue.push_back(std::move(item));
}

void VeyraMainThreadDispatcher::EnqueueOnInstance(Engine::Routine routine,
                                                  FailureSink onNotStarted) {
    SharedState* s = AnyThreadState();
    if (!s) throw std::runtime_error(kNoDispatcher);
    std::lock_guard<std::mutex> lock(s->queueLock);
    // IsSet, not get(): the handle is cleared under this lock before its target dies, and
    // its liveness flag belongs to the main thread.
    if (!s->registered.IsSet()) throw std::runtime_error(kNoDispatcher);
    s->queue.push_back(QueueItem{std::move(routine), s->registered, std::move(onNotStarted)});
}

void VeyraMainThreadDispatcher::Enqueue(Engine::Routine action) {
    EnqueueItem(std::move(action), {});
}

void VeyraMainThreadDispatcher::Enqueue(std::function<void()> action) {
    EnqueueItem(ActionWrapper(std::move(action)), {});
}

Engine::Routine VeyraMainThreadDispatcher::ActionWrapper(std::function<void()> action) {
    action();
    co_await Engine::Wait::NextFrame{};
}

namespace {
std::function<void()> CompletingAction(std::function<void()> action,
                                       std::shared_ptr<DispatchCompletion<bool>> c) {
    return [action = std::move(action), c = std::move(c)] {
        try {
            action();
            c->Succeed(true);
        } catch (...) {
            c->Fail(std::current_exception());
        }
    };
}
}  // namespace

DispatchTask<bool> VeyraMainThreadDispatcher::EnqueueAsync(std::function<void()> action) {
    auto c = std::make_shared<DispatchCompletion<bool>>();
    EnqueueItem(ActionWrapper(CompletingAction(std::move(action), c)), FailureOf(c));
    return DispatchTask<bool>(c);
}

void VeyraMainThreadDispatcher::DispatchAction(std::function<void()> func) {
    if (OnMainThread()) {
        func();
        return;
    }
    EnqueueOnInstance(ActionWrapper(std::move(func)), {});
}

DispatchTask<bool> VeyraMainThreadDispatcher::DispatchActionAsync(std::function<void()> func) {
    auto c = std::make_shared<DispatchCompletion<bool>>();
    std::function<void()> wrapped = CompletingAction(std::move(func), c);
    if (OnMainThread())
        wrapped();
    else
        EnqueueOnInstance(ActionWrapper(std::move(wrapped)), FailureOf(c));
    return DispatchTask<bool>(c);
}

}  // namespace Assets::Scripts
