// The engine's work, in sections (each opened by a ruled comment); its scenes (registry, load
// and unload requests, building, queries) are in engine_scenes.cpp.
//   the current engine      construction, shutdown, Current(), the main-thread check
//   frame loop and time     Tick, Advance, fixed steps, the update passes, Start
//   delayed calls           Invoke bookkeeping and its pass
//   hook lists              fixed-step, late and present hooks
//   objects                 creation and waking; activation and enabling; destruction;
//                           search and the tag index
//   application             quit hooks
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/core/hook_call.h"

namespace Engine {

// ---------------------------------------------------------------- the current engine

namespace {
// Set by the constructor and cleared at the end of the destructor; it is what limits the program
// to one engine at a time.
Engine* g_current = nullptr;
}  // namespace

Engine::Engine(std::uint32_t randomSeed) : random_(randomSeed), scheduler_(*this) {
    // Throwing here leaves g_current pointing at the existing engine, because the destructor does
    // not run for an object whose constructor threw.
    if (g_current) throw std::logic_error("Only one Engine may exist at a time");
    g_current = this;
    auto rec = std::make_unique<SceneRecord>();
    rec->name = "Untitled";
    rec->handle = nextSceneHandle_++;
    rec->loaded = true;
    // The engine starts with a loaded, empty scene, so objects created before any scene is
    // requested have an active record to belong to.
    active_ = rec.get();
    scenes_.push_back(std::move(rec));
}

Engine::~Engine() {
    // Makes FlushDestroyed free the objects instead of keeping their storage as spares. Only roots
    // need queueing below, since QueueDestroy marks whole trees.
    shuttingDown_ = true;
    // Destroy every object (hooks run), then the coroutines, then services and statics.
    for (auto& o : objects_)
        if (o && !o->transform_.parent_) QueueDestroy(*o);
    FlushDestroyed();
    scheduler_.Clear();
    invokes_.clear();
    objects_.clear();
    spareObjects_.clear();
    services_.clear();
    statics_.clear();
    // Cleared last, so that Current() still works in the OnDestroy hooks and in the destructors of
    // services and statics.
    g_current = nullptr;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("No Engine exists");
    return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::AssertMainThread() const {
    assert(std::this_thread::get_id() == mainThread_ &&
           "Engine::Engine used off the thread that made it");
}

// ---------------------------------------------------------------- frame loop and time

void Engine::Tick(float realSeconds) {
    AssertMainThread();
    if (realSeconds < 0) realSeconds = 0;
    Time& t = time_;
    t.frameCount++;
    t.unscaledDeltaTime = realSeconds;
    t.realtimeSinceStartup += realSeconds;
    t.unscaledTime += realSeconds;
    // The cap applies to real time before scaling: with a maximum of 0.1 and a time scale of 0.5,
    // a 0.3 s hitch advances game time by 0.05 s, while the unscaled clocks above take the full
    // 0.3 s. A negative time scale counts as 0, so game time cannot run backwards.
    float scaled = std::min(realSeconds, t.maximumDeltaTime) * std::max(t.timeScale, 0.0f);
    t.deltaTime = scaled;
    t.time += scaled;

    // The order of the passes is a contract with components. Scene requests come before RunStarts,
    // so what they enable gets Start in this frame, ahead of its first FixedUpdate or Update.
    // Delayed calls and routines run between Update and LateUpdate, so late code sees their
    // results. Destruction comes last, after the present hooks.
    ProcessSceneRequests();
    RunStarts();
    fixedAccumulator_ += scaled;
    RunFixedSteps();
    RunUpdates(0);
    RunInvokes();
    scheduler_.Tick();
    RunUpdates(2);
    RunHooks(lateHooks_);
    RunHooks(presentHooks_);

    // Delayed destroys that are due join this frame's destruction.
    for (auto& d : delayedDestroys_)
        if (d.obj && t.time >= d.due) {
            QueueDestroy(*d.obj);
            d.obj.reset();
        }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.obj; });
    FlushDestroyed();
}

void Engine::Advance(float seconds, float frameSeconds) {
    if (frameSeconds <= 0) throw std::invalid_argument("frameSeconds must be positive");
    // Kept in double so that many small subtractions lose little. Advancing 1 s in frames of 0.3
    // makes three full ticks and one of about 0.1; a remainder below 1e-9 is taken as rounding and
    // makes no tick.
    double left = seconds;
    while (left > 1e-9) {
        float dt = static_cast<float>(std::min<double>(left, frameSeconds));
        Tick(dt);
        left -= dt;
    }
}

void Engine::RunFixedSteps() {
    const float step = time_.fixedDeltaTime;
    int guard = 0;
    // The tolerance runs a step that rounding left just short of due. At most 16 steps run in a
    // frame, so slow fixed updates cannot pile up work without end. With a 0.02 s step and 0.5 s
    // accumulated, 0.32 s is simulated and the other 0.18 s is dropped below.
    while (fixedAccumulator_ >= step - 1e-7 && guard++ < 16) {
        fixedAccumulator_ -= step;
        time_.fixedTime += step;
        time_.inFixedTimeStep = true;
        // FixedUpdate and the fixed hooks read the step length from deltaTime; the frame's own
        // value must be back in place before Update runs.
        float savedDelta = time_.deltaTime;
        time_.deltaTime = step;
        RunUpdates(1);
        RunHooks(fixedHooks_);
        time_.deltaTime = savedDelta;
        time_.inFixedTimeStep = false;
    }
    if (guard >= 16) fixedAccumulator_ = 0;
}

void Engine::RunUpdates(int which) {
    std::vector<Component*>& list = which == 0 ? updateList_ : which == 1 ? fixedList_ : lateList_;
    // Hooks can start passes or enable components while a list is being walked. Entries are
    // therefore set to null rather than erased, and the lists are compacted only when the
    // outermost pass ends.
    ++iterating_;
    // The length is taken once, so components added during the pass wait for the next one. Access
    // is by index because adding can reallocate the list.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // Disabled components keep their place in the list and are passed over here, so disabling
        // and enabling again costs no list work.
        if (!c || !c->onEnableCalled_ || !c->started_ || c->destroyQueued_) continue;
        if (which == 0) {
            CallHook(c, "Update", [c] { c->Update(); });
            // The base class hook clears the flag, so a component without an override is called
            // once and then leaves this list. The other two lists are judged separately.
            if (!c->wantsUpdate_) list[i] = nullptr, listsDirty_ = true;
        } else if (which == 1) {
            CallHook(c, "FixedUpdate", [c] { c->FixedUpdate(); });
            if (!c->wantsFixedUpdate_) list[i] = nullptr, listsDirty_ = true;
        } else {
            CallHook(c, "LateUpdate", [c] { c->LateUpdate(); });
            if (!c->wantsLateUpdate_) list[i] = nullptr, listsDirty_ = true;
        }
    }
    --iterating_;
    if (listsDirty_ && iterating_ == 0) {
        for (auto* l : {&updateList_, &fixedList_, &lateList_})
            std::erase_if(*l, [](Component* x) { return x == nullptr || x->destroyQueued_; });
        listsDirty_ = false;
    }
}

void Engine::RunStarts() {
    // The size is read again on each turn, so a component enabled by another's Start is also
    // started in this pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // Cleared even when Start is skipped below: a component disabled before its first frame
        // can then be queued again by EnableComponent.
        c->startQueued_ = false;
        // An object removed before its first frame (a duplicate that destroys itself in its
        // creation hook) never starts.
        if (c->destroyQueued_ || c->object_->destroyQueued_ || c->started_ || !c->onEnableCalled_)
            continue;
        // Set before the hook, so that a component that disables and enables itself inside Start
        // is not queued for a second one.
        c->started_ = true;
        CallHook(c, "Start", [c] { c->Start(); });
    }
    startQueue_.clear();
}

// ---------------------------------------------------------------- delayed calls

void Engine::AddInvoke(Component& c, std::string name, std::function<void()> fn, float delay,
                       float repeat) {
    AssertMainThread();
    // The entry keeps the owner's life record and current epoch, which later show whether the call
    // still stands. At time 10 a delay of 0.5 makes it due at 10.5, and a negative delay counts as
    // 0. A call added during the invoke pass goes to the second list and runs in the next pass at
    // the earliest, even with no delay.
    InvokeEntry e{&c, c.Life(), std::move(name), std::move(fn), time_.time + std::max(delay, 0.0f),
                  repeat, c.invokeEpoch_};
    (inInvokePass_ ? newInvokes_ : invokes_).push_back(std::move(e));
}

void Engine::CallOperationByName(Component& c, const std::string& name) {
    if (!c.CallOperation(name))
        console_.Error("Trying to Invoke method: " + name + " couldn't be called.");
}

void Engine::CancelInvoke(const Component& c, std::string_view name, bool all) {
    AssertMainThread();
    // Cancelling all of a component's calls (a pooled object going back) touches no other
    // entry: its calls become void, and the next pass drops them.
    if (all) {
        // Entries carry the epoch they were made under. Going from 3 to 4 voids those stamped 3,
        // while calls added afterwards carry 4 and still run.
        ++c.invokeEpoch_;
        return;
    }
    // Both lists are searched, so a call made earlier in the same pass can be cancelled too.
    // During a pass the entries are only marked, because RunInvokes is walking invokes_ by index
    // and holds a reference into it.
    for (auto* l : {&invokes_, &newInvokes_})
        for (auto& e : *l)
            if (e.owner == &c && e.name == name) e.cancelled = true;
    if (!inInvokePass_) {
        std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
    }
}

bool Engine::IsInvoking(const Component& c, std::string_view name) const {
    for (auto* l : {&invokes_, &newInvokes_})
        for (auto& e : *l)
            if (e.owner == &c && e.life->alive && !e.Void() && e.name == name) return true;
    return false;
}

void Engine::RunInvokes() {
    inInvokePass_ = true;
    for (std::size_t i = 0; i < invokes_.size(); ++i) {
        InvokeEntry& e = invokes_[i];
        if (e.cancelled) continue;
        // The life record must be tested first: the owner pointer may be read only while the owner
        // is alive.
        if (!e.life->alive || e.owner->destroyQueued_ || e.Void()) {
            e.cancelled = true;
            continue;
        }
        if (time_.time + 1e-9 < e.due) continue;
        // The entry is updated before its call, so that a cancellation made inside the call
        // stands. The next due time counts from the last one, not from now, which avoids drift. If
        // a call due at 1.0 with a repeat of 0.5 runs at 2.2, it is next due at 1.5 and catches up
        // by one call per pass. A repeat of 0 moves on by 0.0001 s.
        if (e.repeat < 0)
            e.cancelled = true;
        else
            e.due += std::max(e.repeat, 1e-4f);
        if (!e.fn) {  // entries stay put during the pass: calls made now wait in newInvokes_
            CallHook(e.owner, "Invoke", e.name,
                     [&] { CallOperationByName(*e.owner, e.name); });
        } else {
            auto fn = e.fn;  // the entry may move if the call adds invokes
            CallHook(e.owner, "Invoke", e.name, [&] { fn(); });
        }
    }
    inInvokePass_ = false;
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.cancelled; });
    // Merged only now that nothing refers into invokes_. A new entry that was already cancelled is
    // skipped and erased by the next pass.
    for (auto& e : newInvokes_) invokes_.push_back(std::move(e));
    newInvokes_.clear();
}

// ---------------------------------------------------------------- hook lists

Engine::HookId Engine::AddFixedStepHook(std::function<void()> fn) {
    AssertMainThread();
    // One counter numbers the hooks of all three lists, so an id alone is enough for RemoveHook.
    fixedHooks_.push_back({++nextHookId_, std::move(fn)});
    return nextHookId_;
}
Engine::HookId Engine::AddLateHook(std::function<void()> fn) {
    AssertMainThread();
    lateHooks_.push_back({++nextHookId_, std::move(fn)});
    return nextHookId_;
}
Engine::HookId Engine::AddPresentHook(std::function<void()> fn) {
    AssertMainThread();
    presentHooks_.push_back({++nextHookId_, std::move(fn)});
    return nextHookId_;
}
void Engine::RemoveHook(HookId id) {
    AssertMainThread();
    for (auto* l : {&fixedHooks_, &lateHooks_, &presentHooks_})
        std::erase_if(*l, [id](const Hook& h) { return h.id == id; });
}

void Engine::RunHooks(std::vector<Hook>& hooks) {
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        // Called through a copy, because the hook may add hooks and reallocate the list, or remove
        // itself. A hook appended to this list during the pass still runs in it.
        auto fn = hooks[i].fn;
        CallHook(nullptr, "An engine hook", [&] { fn(); });
    }
}

// ---------------------------------------------------------------- objects

// ---- creation and waking

SceneObject& Engine::NewObject(std::string_view name, std::string_view suffix,
                               SceneObject* parent, SceneRecord* scene) {
    std::unique_ptr<SceneObject> obj;
    // Storage left by destroyed objects is used first; Reuse gives it its new name.
    if (!spareObjects_.empty()) {
        obj = std::move(spareObjects_.back());
        spareObjects_.pop_back();
        obj->Reuse(name, suffix);
    } else {
        std::string full(name);
        full.append(suffix);
        obj = std::make_unique<SceneObject>(*this, std::move(full));
    }
    SceneObject& ref = *obj;
    ref.scene_ = scene;
    // FlushDestroyed finds the owning slot through this index, so it must match the object's
    // position in objects_.
    ref.index_ = objects_.size();
    objects_.push_back(std::move(obj));
    // A parent decides both the scene, overriding the one passed in, and whether the object is
    // active in the hierarchy. The live mark is left to the callers, since it depends on whether
    // hooks may run yet.
    if (parent) {
        ref.transform_.parent_ = parent;
        parent->transform_.children_.push_back(&ref);
        ref.scene_ = parent->scene_;
        ref.activeInHierarchy_ = parent->activeInHierarchy_ && ref.activeSelf_;
    }
    return ref;
}

SceneObject& Engine::CreateObject(std::string_view name, SceneObject* parent) {
    AssertMainThread();
    // While a tree or scene is being built, new objects are not made live, so components attached
    // to them do not wake yet. Those without a parent are collected for whoever runs the build.
    // Outside a build an object is live at once, unless its parent is still waiting to be woken.
    if (building_) {
        SceneObject& o = NewObject(name, {}, parent, building_);
        if (!parent) builtRoots_.push_back(&o);
        return o;
    }
    SceneObject& o = NewObject(name, {}, parent, parent ? parent->scene_ : ActiveRecord());
    o.live_ = parent ? parent->live_ : true;
    return o;
}

SceneObject& Engine::Instantiate(const Template& tmpl, SceneObject* parent) {
    return InstantiateTree(tmpl, parent, nullptr, nullptr);
}

SceneObject& Engine::Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                                 SceneObject* parent) {
    return InstantiateTree(tmpl, parent, &position, &rotation);
}

SceneObject& Engine::InstantiateTree(const Template& tmpl, SceneObject* parent,
                                     const Vector3* position, const Quaternion* rotation) {
    AssertMainThread();
    // An instance made inside another build leaves waking to the outer one; otherwise its hooks
    // would run before the surrounding tree is complete.
    bool deferred = building_ != nullptr;
    SceneObject& root = NewObject(tmpl.name(), "(Clone)", parent,
                                  parent ? parent->scene_ : (building_ ? building_ : ActiveRecord()));
    // The pose is applied before the creation hooks run, as they may read it.
    if (position) root.transform_.SetPosition(*position);
    if (rotation) root.transform_.SetRotation(*rotation);
    if (deferred && !parent) builtRoots_.push_back(&root);
    // Build the whole tree first with hooks held back, then wake it.
    SceneRecord* savedBuilding = building_;
    std::vector<SceneObject*> savedRoots;
    if (!deferred) {
        building_ = root.scene_;
        // The list is emptied for this build, so that what it holds afterwards are exactly the
        // roots this template added.
        savedRoots.swap(builtRoots_);
    }
    tmpl.Build(root);
    if (!deferred) {
        // Restored before waking, so that objects created by the Awake hooks are live at once
        // instead of being held back as part of this build.
        building_ = savedBuilding;
        // Objects the builder created without a parent became extra roots of the instance.
        std::vector<SceneObject*> extra;
        extra.swap(builtRoots_);
        builtRoots_.swap(savedRoots);
        // Under a parent that is not live yet, the instance waits and is woken along with the
        // parent's tree.
        if (!parent || parent->live_) {
            Awaken(root);
            for (SceneObject* o : extra) Awaken(*o);
        }
    }
    return root;
}

// Hooks may start another tree pass while one is running, so each nesting depth has its own list,
// reused to save allocations. The lists are held by pointer so that a reference to one stays valid
// when a deeper level is added. The caller must raise treeDepth_ before running hooks, which
// TreeScratchLevel does.
std::vector<Ref<SceneObject>>& Engine::TreeScratch() {
    while (treeScratch_.size() <= treeDepth_)
        treeScratch_.push_back(std::make_unique<std::vector<Ref<SceneObject>>>());
    std::vector<Ref<SceneObject>>& v = *treeScratch_[treeDepth_];
    v.clear();
    return v;
}

namespace {
// Holds one nesting level of the tree scratch lists for the length of a pass.
struct TreeScratchLevel {
    std::size_t& depth;
    std::vector<Ref<SceneObject>>& list;
    // Runs on any exit from the pass, so an exception cannot leave the depth raised.
    ~TreeScratchLevel() {
        list.clear();
        --depth;
    }
};
}  // namespace

void Engine::Awaken(SceneObject& root) {
    // Mark the tree live first, so hooks see a consistent tree; then run hooks depth first.
    root.VisitTree(true, [](const SceneObject& o) {
        const_cast<SceneObject&>(o).live_ = true;
        return true;
    });
    // The walk is recorded before any hook runs, because hooks can reparent, add or destroy
    // objects. Holding Refs instead of plain pointers lets the loop skip what has gone.
    std::vector<Ref<SceneObject>>& refs = TreeScratch();
    TreeScratchLevel level{++treeDepth_, refs};
    root.VisitTree(true, [&](const SceneObject& o) {
        refs.emplace_back(const_cast<SceneObject*>(&o));
        return true;
    });
    for (std::size_t k = 0; k < refs.size(); ++k) {
        Ref<SceneObject>& r = refs[k];
        SceneObject* o = r.get();
        // Inactive objects are live but not woken; OnActiveChanged wakes their components on first
        // activation.
        if (!o || !o->activeInHierarchy_) continue;
        // Components added by a hook are woken as they are attached, so only those present at the
        // start are visited. The second bound covers a list that has shrunk.
        const std::size_t n = o->components_.size();
        for (std::size_t i = 0; i < n && i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!o->activeInHierarchy_) break;
            AwakenComponent(*c);
        }
    }
}

void Engine::AwakenComponent(Component& c) {
    if (c.awoken_ || c.destroyQueued_) return;
    // Set first, so that enabling or activating from inside Awake cannot run Awake again.
    c.awoken_ = true;
    CallHook(&c, "Awake", [&c] { c.Awake(); });
    // Read after the hook, which may have disabled the component or deactivated its object. A
    // disabled component thus gets Awake without OnEnable.
    if (c.enabled_ && c.object_->activeInHierarchy_) EnableComponent(c);
}

void Engine::EnableComponent(Component& c) {
    if (c.onEnableCalled_ || c.destroyQueued_) return;
    // This flag pairs OnEnable with OnDisable: neither runs twice in a row. It is set, and the
    // component listed and queued for Start, before the hook, so a hook that disables the
    // component again finds consistent state.
    c.onEnableCalled_ = true;
    AddToUpdateLists(c);
    if (!c.started_) QueueStart(c);
    CallHook(&c, "OnEnable", [&c] { c.OnEnable(); });
}

void Engine::DisableComponent(Component& c) {
    if (!c.onEnableCalled_) return;
    c.onEnableCalled_ = false;
    CallHook(&c, "OnDisable", [&c] { c.OnDisable(); });
}

void Engine::QueueStart(Component& c) {
    if (c.startQueued_) return;
    c.startQueued_ = true;
    startQueue_.push_back(&c);
}

void Engine::AddToUpdateLists(Component& c) {
    // Disabling does not clear this flag, so enabling again cannot list a component twice or
    // restore it to a list it left for want of an override.
    if (c.inUpdateList_) return;
    c.inUpdateList_ = true;
    updateList_.push_back(&c);
    fixedList_.push_back(&c);
    lateList_.push_back(&c);
}

// ---- activation and enabling (told by the object classes)

void Engine::OnComponentAttached(Component& c) {
    AssertMainThread();
    SceneObject& o = *c.object_;
    // Objects still being built are not live; their components wait for Awaken.
    if (!o.live_ || o.destroyQueued_) return;
    if (o.activeInHierarchy_) AwakenComponent(c);
}

void Engine::OnActiveChanged(SceneObject& obj, bool nowActive) {
    AssertMainThread();
    std::vector<Ref<SceneObject>>& order = TreeScratch();
    TreeScratchLevel level{++treeDepth_, order};
    obj.VisitTree(true, [&](const SceneObject& o) {
        order.emplace_back(const_cast<SceneObject*>(&o));
        return true;
    });
    for (std::size_t k = 0; k < order.size(); ++k) {
        Ref<SceneObject>& r = order[k];
        SceneObject* o = r.get();
        if (!o || !o->live_) continue;
        if (nowActive != o->activeInHierarchy_) continue;  // changed again by a hook
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyQueued_) continue;
            if (nowActive) {
                // A component whose object was inactive from the start gets its Awake here, and
                // AwakenComponent goes on to enable it.
                if (!c->awoken_)
                    AwakenComponent(*c);
                else if (c->enabled_)
                    EnableComponent(*c);
            } else {
                DisableComponent(*c);
                // Deactivating the object ends the routines. Disabling just the component, in
                // OnEnabledChanged, leaves them running.
                if (c->routineCount_ > 0) scheduler_.StopOwnedBy(c);
            }
        }
    }
}

void Engine::OnEnabledChanged(Component& c, bool nowEnabled) {
    AssertMainThread();
    if (!c.object_->live_ || !c.object_->activeInHierarchy_ || c.destroyQueued_) return;
    if (nowEnabled) {
        if (!c.awoken_)
            AwakenComponent(c);
        else
            EnableComponent(c);
    } else {
        DisableComponent(c);
    }
}

// ---- destruction

void Engine::Destroy(SceneObject& obj, float delaySeconds) {
    AssertMainThread();
    if (delaySeconds > 0) {
        // The delay is in game time, so a time scale of 0 holds it. Tick checks the due time near
        // the end of a frame.
        delayedDestroys_.push_back({Ref<SceneObject>(&obj), time_.time + delaySeconds});
        return;
    }
    QueueDestroy(obj);
}

void Engine::Destroy(Component& c) {
    AssertMainThread();
    if (c.destroyQueued_) return;
    c.destroyQueued_ = true;
    listsDirty_ = true;
    // A lone component goes through the same end-of-frame flush as its object would.
    destroyQueue_.push_back(nullptr);
    // The null entry only keeps FlushDestroyed from returning early on an empty queue; the
    // component itself is taken from this list.
    pendingComponents_.push_back(&c);
}

void Engine::QueueDestroy(SceneObject& obj) {
    if (obj.destroyQueued_) return;
    // Only marks the tree. The objects stay in memory until FlushDestroyed, so pointers held by
    // code running this frame remain usable.
    obj.VisitTree(true, [](const SceneObject& o) {
        const_cast<SceneObject&>(o).destroyQueued_ = true;
        return true;
    });
    destroyQueue_.push_back(&obj);
}

void Engine::FlushDestroyed() {
    if (destroyQueue_.empty()) return;
    // 1. Hooks, parents before children; hooks may destroy more objects. Every object taken
    // here is freed below, so its mark needs no clearing.
    std::vector<SceneObject*>& dying = dying_;
    std::vector<Component*>& dyingComponents = dyingComponents_;
    dying.clear();
    dyingComponents.clear();
    // Read by index against the current size, since OnDestroy hooks in this loop may queue more
    // objects, which are then handled in the same pass.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) {
        SceneObject* root = destroyQueue_[i];
        if (!root || root->flushSeen_) continue;
        // The whole tree goes, including descendants that are already marked as queued
        // (every descendant is); a subtree that was queued on its own is taken only once.
        const std::size_t first = dying.size();
        std::vector<SceneObject*>& stack = flushStack_;
        stack.assign(1, root);
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (o->flushSeen_) continue;
            o->flushSeen_ = true;
            dying.push_back(o);
            const auto& kids = o->transform_.children_;
            // Pushed in reverse so that the first child is popped first: children A and B are
            // stacked as B, A and visited as A, B.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        for (std::size_t t = first; t < dying.size(); ++t) {
            SceneObject* o = dying[t];
            for (std::size_t k = 0; k < o->components_.size(); ++k) {
                Component* c = o->components_[k].get();
                // QueueDestroy marks objects only; step 2 tests this mark on the components to
                // clear them from the lists.
                c->destroyQueued_ = true;
                DisableComponent(*c);
                // A component that was never woken gets no OnDestroy.
                if (c->awoken_) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
                if (c->routineCount_ > 0) scheduler_.StopOwnedBy(c);
            }
        }
    }
    for (std::size_t i = 0; i < pendingComponents_.size(); ++i) {
        Component* c = pendingComponents_[i];
        if (c->object_->destroyQueued_) continue;  // goes with its object
        DisableComponent(*c);
        if (c->awoken_) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
        if (c->routineCount_ > 0) scheduler_.StopOwnedBy(c);
        dyingComponents.push_back(c);
    }
    destroyQueue_.clear();
    pendingComponents_.clear();

    // 2. Drop references from the per-frame lists before memory goes away.
    for (auto* l : {&updateList_, &fixedList_, &lateList_, &startQueue_})
        std::erase_if(*l, [](Component* x) { return x == nullptr || x->destroyQueued_; });
    listsDirty_ = false;
    // Must come before steps 3 and 4, as the test reads the owner.
    std::erase_if(invokes_, [](const InvokeEntry& e) { return e.owner->destroyQueued_; });

    // 3. Lone components.
    for (Component* c : dyingComponents) {
        auto& v = c->object_->components_;
        std::erase_if(v, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    // 4. Objects: detach from surviving parents, then free.
    for (SceneObject* o : dying) {
        SceneObject* p = o->transform_.parent_;
        // A parent that is dying too needs no update, since its child list goes with it.
        if (p && !p->destroyQueued_) {
            auto& sib = p->transform_.children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        }
    }
    // Marked in a pass of its own, so that all of them are marked before the first is cleared or
    // freed.
    for (SceneObject* o : dying) o->MarkDeadPublic();
    // Up to a bound, the storage of what goes is kept for the objects made next.
    constexpr std::size_t kSpareObjects = 1024;
    for (SceneObject* o : dying) {
        // The indices hold only while objects_ keeps its layout, so emptied slots stay in place
        // until the compaction below.
        std::unique_ptr<SceneObject>& slot = objects_[o->index_];
        if (shuttingDown_ || spareObjects_.size() >= kSpareObjects) {
            slot.reset();
            continue;
        }
        slot->ClearForReuse();
        spareObjects_.push_back(std::move(slot));
    }
    // Closes the gaps in order and renumbers: A, empty, C becomes A, C with C at index 1. Keeping
    // the order matters because Roots() lists objects in it, and the searches follow Roots().
    std::size_t w = 0;
    for (std::size_t r = 0; r < objects_.size(); ++r)
        if (objects_[r]) {
            objects_[r]->index_ = w;
            if (w != r) objects_[w] = std::move(objects_[r]);
            ++w;
        }
    objects_.resize(w);
    // Hooks run in step 1 may have queued more.
    if (!destroyQueue_.empty()) FlushDestroyed();
}

void Engine::DontDestroyOnLoad(SceneObject& obj) {
    AssertMainThread();
    // Works from the root, so naming any object in a tree keeps the whole tree.
    obj.transform_.root().gameObject().SetSceneOfTree(&kept_);
}

// ---- search and the tag index

std::vector<SceneObject*> Engine::Roots() const {
    // Roots of loaded scenes come first and kept ones last, so a search by name prefers an object
    // of a loaded scene.
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && !o->destroyQueued_ && o->scene_ && o->scene_->loaded &&
            o->scene_ != &kept_)
            out.push_back(o.get());
    for (auto& o : objects_)
        if (o && !o->transform_.parent_ && !o->destroyQueued_ && o->scene_ == &kept_)
            out.push_back(o.get());
    return out;
}

SceneObject* Engine::Find(std::string_view name) const {
    // A name containing a slash is taken as a path, with or without a leading one. The target of a
    // path must be active, as with a plain name.
    if (!name.empty() && name.find('/') != std::string_view::npos) {
        SceneObject* o = FindPath(name[0] == '/' ? name.substr(1) : name);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    SceneObject* found = nullptr;
    for (SceneObject* root : Roots()) {
        root->VisitTree(false, [&](const SceneObject& o) {
            if (o.name() == name) found = const_cast<SceneObject*>(&o);
            return found == nullptr;
        });
        if (found) break;
    }
    return found;
}

void Engine::IndexTag(SceneObject& obj, std::string_view from, std::string_view to) {
    AssertMainThread();
    if (!from.empty() && from != "Untagged") {
        auto it = tagIndex_.find(from);
        if (it != tagIndex_.end()) {
            std::vector<SceneObject*>& list = it->second;
            std::size_t i = obj.tagSlot_;
            if (i < list.size() && list[i] == &obj) {
                // The last entry fills the gap, so removal needs no shifting: taking A from A, B,
                // C leaves C, B, and C's slot becomes 0. The index is therefore in no useful
                // order, which is why FindWithTag cannot simply take its first entry.
                list[i] = list.back();
                list[i]->tagSlot_ = i;
                list.pop_back();
            }
        }
    }
    // Untagged objects are not indexed; looking them up walks the scenes instead.
    if (!to.empty() && to != "Untagged") {
        auto it = tagIndex_.find(to);
        if (it == tagIndex_.end())
            it = tagIndex_.emplace(std::string(to), std::vector<SceneObject*>{}).first;
        obj.tagSlot_ = it->second.size();
        it->second.push_back(&obj);
    }
}

// Whether the scene search (roots of loaded scenes and the kept set, active objects only) reaches
// the object.
bool Engine::FoundBySearch(const SceneObject& o) const {
    // The index also holds inactive objects and those of scenes not loaded, so each candidate has
    // to be tested.
    if (!o.activeInHierarchy_ || !o.scene_ || !(o.scene_->loaded || o.scene_ == &kept_))
        return false;
    for (const SceneObject* p = &o; p; p = p->transform_.parent_)
        if (p->destroyQueued_) return false;
    return true;
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
    return FindWithTag(tag, [](const SceneObject&) { return true; });
}

SceneObject* Engine::FindWithTag(std::string_view tag, bool (*accept)(const SceneObject&)) const {
    if (tag != "Untagged") {
        auto it = tagIndex_.find(tag);
        if (it == tagIndex_.end()) return nullptr;
        // With exactly one reachable candidate the order does not matter, and the answer comes
        // without walking the scenes. The count runs on past 1 only to tell that case from
        // several.
        const SceneObject* only = nullptr;
        int found = 0;
        for (const SceneObject* o : it->second)
            if (FoundBySearch(*o) && ++found == 1) only = o;
        if (found == 0) return nullptr;
        if (found == 1) return accept(*only) ? const_cast<SceneObject*>(only) : nullptr;
    }
    // Several candidates: the search decides which comes first.
    for (SceneObject* o : FindGameObjectsWithTag(tag))
        if (accept(*o)) return o;
    return nullptr;
}

std::vector<SceneObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (SceneObject* root : Roots())
        root->VisitTree(false, [&](const SceneObject& o) {
            if (o.tag() == tag) out.push_back(const_cast<SceneObject*>(&o));
            return true;
        });
    return out;
}

SceneObject* Engine::FindPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // For Level/Enemies/Boss the first part picks the root Level, and Enemies/Boss is looked up
    // below it. If that fails, the next root of the same name is tried.
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* root : Roots()) {
        if (root->name() != first) continue;
        if (slash == std::string_view::npos) return root;
        if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

// ---------------------------------------------------------------- application

void Engine::RunQuitHooks() {
    AssertMainThread();
    if (quitHooksRan_) return;
    // Set before the hooks, so a hook that asks to quit again does not run them twice.
    quitHooksRan_ = true;
    // Collected first, because a hook may create objects and so reallocate the lists being read.
    std::vector<Ref<Component>> all;
    for (auto& o : objects_)
        if (o)
            for (auto& c : o->components_)
                if (c->awoken_ && !c->destroyQueued_) all.emplace_back(c.get());
    for (auto& c : all)
        if (c) CallHook(c.get(), "OnApplicationQuit", [&c] { c->OnApplicationQuit(); });
}

}  // namespace Engine
