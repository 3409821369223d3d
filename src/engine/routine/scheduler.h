// Frame-stepped coroutines: the scheduling state every routine and task carries, and
// the scheduler that resumes them once per frame when what they wait for has happened.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace Engine {

class Component;
class Engine;

enum class WaitKind : std::uint8_t {
    None,       // running, or ready to run
    NextFrame,  // the next frame's routine pass
    GameTime,   // game time reached `until`
    RealTime,   // unscaled time reached `until`
    Until,      // predicate true, tested once per frame from the next frame on
    Child,      // another coroutine has finished
};

struct CoState;

// Shared completion flag of one coroutine, readable after its frame is gone.
struct CoStatus {
    bool done = false;
    bool failed = false;
};

// The part of every routine/task promise the scheduler works with.
struct CoState {
    std::coroutine_handle<> handle;
    std::uint64_t id = 0;
    WaitKind wait = WaitKind::None;
    std::int64_t waitFrame = 0;
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<CoStatus> childStatus;  // Child: finished when childStatus->done
    CoState* waiter = nullptr;              // coroutine awaiting this one
    Component* owner = nullptr;             // routine's component, or nullptr for tasks
    std::shared_ptr<LifeToken> ownerLife;
    std::shared_ptr<CoStatus> status = std::make_shared<CoStatus>();
    std::exception_ptr error;
    bool isTask = false;
    bool stopped = false;
    bool finished = false;
    bool scheduled = false;
};

class Scheduler {
public:
    explicit Scheduler(Engine& engine) : engine_(engine) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Adopts a suspended coroutine and runs its first step now.
    void Start(CoState& state);
    // Marks a coroutine to end; its frame is destroyed without running further.
    void Stop(std::uint64_t id);
    void StopOwnedBy(const Component* owner);
    bool IsRunning(std::uint64_t id) const;
    std::shared_ptr<CoStatus> StatusOf(std::uint64_t id) const;
    // One pass: resumes every coroutine whose wait is over.
    void Tick();
    // Destroys every coroutine frame (engine shutdown).
    void Clear();
    // Coroutines still running (stopped or finished ones awaiting collection excluded).
    std::size_t Count() const;
    std::uint64_t NextId() { return ++lastId_; }

    // Called by a coroutine's final step.
    void OnFinished(CoState& state);
    // The component a failure of this coroutine is reported against (none for tasks).
    static const Component* OwnerOf(const CoState& state);

private:
    void Resume(CoState& state);
    void Collect();
    bool Ready(const CoState& s) const;

    Engine& engine_;
    std::vector<CoState*> live_;
    std::vector<CoState*> pending_;  // started during a pass
    bool inPass_ = false;
    bool needCollect_ = false;
    std::uint64_t lastId_ = 0;
};

}  // namespace Engine
