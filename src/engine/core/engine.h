// Engine: the one object that owns a running game: scene objects and scenes, time,
// random numbers, routines and delayed calls, the console, per-engine statics, and the
// frame loop. Tests create one per case and destroy it; nothing survives into the next.
//
// The engine and everything it owns are main-thread objects with no lock: the thread that made
// the engine is its main thread. Debug builds stop at once when a frame, an object's creation
// or destruction, a scene request, a hook list or a delayed call is touched from another thread.
//
// Frame order of one Tick(realSeconds):
//   1. requested scene loads (immediate and asynchronous)
//   2. Start of components that have not started
//   3. fixed steps of 0.02 s game time (FixedUpdate, then fixed-step hooks such as physics)
//   4. Update
//   5. routines and delayed calls that are due
//   6. LateUpdate, then late hooks (navigation, tweens, UI)
//   7. present hooks (drawing)
//   8. destruction of everything destroyed this frame (and delayed destroys now due)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/log/console.h"
#include "engine/routine/scheduler.h"

namespace Engine {

enum class LoadSceneMode { Single, Additive };

// Bookkeeping of one loaded scene (or of the "kept across loads" set).
struct SceneRecord {
    std::string name;
    int handle = 0;
    bool loaded = false;
    bool keptAcrossLoads = false;
};

// Value handle of a scene; isLoaded() reads the engine's current state.
class Scene {
public:
    Scene() = default;
    Scene(std::string name, int handle, bool loaded)
        : name_(std::move(name)), handle_(handle), loaded_(loaded) {}
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool IsValid() const { return handle_ != 0; }
    bool isLoaded() const { return loaded_; }

private:
    std::string name_;
    int handle_ = 0;
    bool loaded_ = false;
};

// An asynchronous scene load or unload. Load progress runs to 0.9 and stops there while
// allowSceneActivation is false; once allowed, the next frame activates the scene and the
// operation is done (progress 1).
class AsyncOperation {
public:
    float progress = 0;
    bool allowSceneActivation = true;
    bool IsDone() const { return done_; }

private:
    friend class Engine;
    bool done_ = false;
    bool unload_ = false;
    std::string scene_;
    LoadSceneMode mode_ = LoadSceneMode::Single;
    int unloadHandle_ = 0;
};

using SceneBuilder = std::function<void(Engine&)>;

class Engine {
public:
    explicit Engine(std::uint32_t randomSeed = 5489u);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process, the one way code without an engine at hand reaches it;
    // throws std::logic_error when none exists.
    static Engine& Current();
    static bool HasCurrent();

    // ---- frame loop
    void Tick(float realSeconds);
    // Runs frames of `frameSeconds` until `seconds` of real time have passed.
    void Advance(float seconds, float frameSeconds = 1.0f / 60.0f);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    Console& console() { return console_; }
    Scheduler& scheduler() { return scheduler_; }

    using HookId = std::uint64_t;
    HookId AddFixedStepHook(std::function<void()> fn);
    HookId AddLateHook(std::function<void()> fn);
    HookId AddPresentHook(std::function<void()> fn);
    void RemoveHook(HookId id);

    // ---- objects
    // A new empty object in the active scene (or under `parent`); live at once.
    SceneObject& CreateObject(std::string_view name, SceneObject* parent = nullptr);
    // Builds an instance of the template named template.name + "(Clone)"; creation hooks of
    // its components run inside the call (after the whole tree is built).
    SceneObject& Instantiate(const Template& tmpl, SceneObject* parent = nullptr);
    SceneObject& Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                             SceneObject* parent = nullptr);
    // Destroyed at the end of this frame, or after `delaySeconds` of game time.
    void Destroy(SceneObject& obj, float delaySeconds = 0);
    void Destroy(Component& c);
    // Moves the object's root into the set that survives scene loads.
    void DontDestroyOnLoad(SceneObject& obj);

    // Searches the loaded scenes and the kept set, roots in creation order, depth first.
    SceneObject* Find(std::string_view name) const;  // active objects only
    SceneObject* FindWithTag(std::string_view tag) const;
    std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // The first object FindGameObjectsWithTag would list for which `accept` holds, found
    // without a search of the scene while at most one object carries the tag (no allocation).
    SceneObject* FindWithTag(std::string_view tag, bool (*accept)(const SceneObject&)) const;
    // Object by "/"-separated name path from a root, also inactive ones.
    SceneObject* FindPath(std::string_view path) const;
    template <class T>
    T* FindObjectOfType() const {  // first active and enabled-or-not component of T
        for (SceneObject* root : Roots())
            if (T* t = root->GetComponentInChildren<T>(false)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = true) const {
        std::vector<T*> out;
        for (SceneObject* root : Roots())
            for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }
    // Root objects of loaded scenes, then of the kept set, in creation order.
    std::vector<SceneObject*> Roots() const;
    std::size_t ObjectCount() const { return objects_.size(); }

    // ---- scenes
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // The registered scene names, in name order.
    std::vector<std::string> SceneNames() const {
        std::vector<std::string> names;
        for (const auto& entry : registry_) names.push_back(entry.first);
        return names;
    }
    // In effect by the next frame; nothing waits for it.
    void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    // None (and an error line) when the scene is not registered.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    // None when the unload cannot start (not loaded, or the only loaded scene).
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    Scene GetActiveScene() const;
    bool SetActiveScene(std::string_view name);
    Scene GetSceneByName(std::string_view name) const;
    bool IsSceneLoaded(std::string_view name) const { return GetSceneByName(name).isLoaded(); }
    int sceneCount() const;
    std::vector<Scene> LoadedScenes() const;
    // Raised after a scene has been built and its creation hooks ran.
    Signal<const std::string&> sceneLoaded;

    // ---- application
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Runs every component's OnApplicationQuit once (before shutdown).
    void RunQuitHooks();
    bool runInBackground = false;

    // ---- per-engine statics: state a component class keeps "once per process".
    template <class T>
    T& Static() {
        auto it = statics_.find(std::type_index(typeid(T)));
        if (it == statics_.end())
            it = statics_.emplace(std::type_index(typeid(T)), std::make_shared<Holder<T>>()).first;
        return static_cast<Holder<T>*>(it->second.get())->value;
    }

    // Services that layers and the application attach (settings store, input, audio ...),
    // keyed by type and owned by the engine; destroyed after all objects.
    template <class T>
    T* Service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<Holder<std::shared_ptr<T>>*>(it->second.get())->value.get();
    }
    template <class T>
    T& SetService(std::shared_ptr<T> s) {
        auto h = std::make_shared<Holder<std::shared_ptr<T>>>();
        h->value = std::move(s);
        T& ref = *h->value;
        services_[std::type_index(typeid(T))] = std::move(h);
        return ref;
    }

private:
    // What the object classes tell the engine; reached only through EngineInternals.
    friend class EngineInternals;
    void OnComponentAttached(Component& c);
    void OnActiveChanged(SceneObject& obj, bool nowActive);
    void OnEnabledChanged(Component& c, bool nowEnabled);
    // Without `fn`, the call runs the component's operation of that name.
    void AddInvoke(Component& c, std::string name, std::function<void()> fn, float delay,
                   float repeat);
    void CancelInvoke(const Component& c, std::string_view name, bool all);
    // Keeps the tag index right when an object's tag changes from `from` to `to` (empty: none).
    void IndexTag(SceneObject& obj, std::string_view from, std::string_view to);
    bool IsInvoking(const Component& c, std::string_view name) const;

    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        T value{};
    };
    struct Hook {
        HookId id;
        std::function<void()> fn;
    };
    struct InvokeEntry {
        Component* owner;
        std::shared_ptr<LifeToken> life;
        std::string name;
        std::function<void()> fn;
        double due;
        float repeat;  // < 0: once
        std::uint32_t epoch;  // the owner's invoke epoch when it was made
        bool cancelled = false;
        bool Void() const { return cancelled || epoch != owner->invokeEpoch_; }
    };
    struct DelayedDestroy {
        Ref<SceneObject> obj;
        double due;
    };

    SceneObject& NewObject(std::string_view name, std::string_view suffix, SceneObject* parent,
                           SceneRecord* scene);
    SceneObject& InstantiateTree(const Template& tmpl, SceneObject* parent, const Vector3* position,
                                 const Quaternion* rotation);
    void Awaken(SceneObject& root);
    void AwakenComponent(Component& c);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void QueueStart(Component& c);
    void AddToUpdateLists(Component& c);
    void RunStarts();
    void RunFixedSteps();
    void RunUpdates(int which);
    void RunInvokes();
    void ProcessSceneRequests();
    void BuildScene(const std::string& name, LoadSceneMode mode);
    void UnloadRecord(SceneRecord* rec);
    void QueueDestroy(SceneObject& obj);
    void FlushDestroyed();
    void CallOperationByName(Component& c, const std::string& name);
    // Lists of objects reused by the passes over a tree (activation, waking), one per nesting
    // level, since hooks run inside those passes may start another.
    std::vector<Ref<SceneObject>>& TreeScratch();
    void DestroyNow(SceneObject& obj);
    void RunHooks(std::vector<Hook>& hooks);
    SceneRecord* ActiveRecord() const;
    bool FoundBySearch(const SceneObject& o) const;
    void AssertMainThread() const;

    const std::thread::id mainThread_ = std::this_thread::get_id();
    Time time_;
    Random random_;
    Console console_;
    Scheduler scheduler_;
    double fixedAccumulator_ = 0;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    // Destroyed objects whose storage (name, lists) the next new objects take up again.
    std::vector<std::unique_ptr<SceneObject>> spareObjects_;
    std::vector<std::unique_ptr<SceneRecord>> scenes_;
    SceneRecord kept_{"DontDestroyOnLoad", -1, true, true};
    SceneRecord* active_ = nullptr;
    int nextSceneHandle_ = 1;
    std::map<std::string, SceneBuilder, std::less<>> registry_;
    std::vector<std::pair<std::string, LoadSceneMode>> loadRequests_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
    SceneRecord* building_ = nullptr;
    std::vector<SceneObject*> builtRoots_;

    // Per-frame lists; entries may be null (removed during a pass) until compaction.
    std::vector<Component*> updateList_, fixedList_, lateList_;
    std::vector<Component*> startQueue_;
    int iterating_ = 0;
    bool listsDirty_ = false;

    std::vector<InvokeEntry> invokes_;
    std::vector<InvokeEntry> newInvokes_;
    bool inInvokePass_ = false;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> pendingComponents_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<std::unique_ptr<std::vector<Ref<SceneObject>>>> treeScratch_;
    std::size_t treeDepth_ = 0;
    // Reused by FlushDestroyed (which runs again only after it is done with them).
    std::vector<SceneObject*> dying_, flushStack_;
    std::vector<Component*> dyingComponents_;

    std::vector<Hook> fixedHooks_, lateHooks_, presentHooks_;
    HookId nextHookId_ = 0;

    // Objects by tag (every tag but the default "Untagged"), in no particular order.
    std::map<std::string, std::vector<SceneObject*>, std::less<>> tagIndex_;

    std::unordered_map<std::type_index, std::shared_ptr<HolderBase>> statics_;
    std::unordered_map<std::type_index, std::shared_ptr<HolderBase>> services_;
    bool quitRequested_ = false;
    bool quitHooksRan_ = false;
    bool shuttingDown_ = false;
};

// The engine's bookkeeping hooks, open to the runtime's own object classes only: an object's
// activation, a component's enabling, attachment, tag and delayed calls are changed through
// SceneObject, Transform and Component, which keep their own state in step, and never directly
// by components or game code.
class EngineInternals {
    friend class SceneObject;
    friend class Transform;
    friend class Component;

    static void ComponentAttached(Engine& e, Component& c) { e.OnComponentAttached(c); }
    static void ActiveChanged(Engine& e, SceneObject& obj, bool nowActive) {
        e.OnActiveChanged(obj, nowActive);
    }
    static void EnabledChanged(Engine& e, Component& c, bool nowEnabled) {
        e.OnEnabledChanged(c, nowEnabled);
    }
    static void AddInvoke(Engine& e, Component& c, std::string name, std::function<void()> fn,
                          float delay, float repeat) {
        e.AddInvoke(c, std::move(name), std::move(fn), delay, repeat);
    }
    static void CancelInvoke(Engine& e, const Component& c, std::string_view name, bool all) {
        e.CancelInvoke(c, name, all);
    }
    static bool IsInvoking(const Engine& e, const Component& c, std::string_view name) {
        return e.IsInvoking(c, name);
    }
    static void IndexTag(Engine& e, SceneObject& obj, std::string_view from, std::string_view to) {
        e.IndexTag(obj, from, to);
    }
};

}  // namespace Engine
