// Component: behaviour attached to a scene object. The engine calls its hooks:
//   Awake (creation), OnEnable, Start (once before its first frame), Update (per frame),
//   FixedUpdate (per 0.02 s game-time step), LateUpdate, OnDisable, OnDestroy,
//   OnApplicationQuit, OnTriggerEnter and OnCollisionEnter (physics contacts).
// Routines (StartRoutine) and delayed calls (Invoke) belong to the component and end
// when its object is destroyed; routines also end when the object is deactivated.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/ref.h"

namespace Engine {

class SceneObject;
class Transform;
class Engine;
class Routine;
class Collider;
struct Collision;

// Handle of a started routine; StopRoutine accepts it. Empty when nothing started.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// A named operation of a component class, callable by name from scene data,
// animation events and delayed calls.
struct Operation {
    std::string_view name;
    void (*call)(class Component&);
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *object_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    // Enabling/disabling runs OnEnable/OnDisable when the object is active.
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    // Routines. The first step runs inside StartRoutine. An inactive object starts nothing
    // (error line) and gets an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed and repeated calls in game time, by name; the name also cancels.
    // The overloads without a function call the component's named operation.
    void Invoke(std::string name, float delaySeconds);
    void Invoke(std::string name, std::function<void()> fn, float delaySeconds);
    void InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds);
    void InvokeRepeating(std::string name, std::function<void()> fn, float delaySeconds,
                         float repeatSeconds);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

    // Calls the named operation of this component; false when the class has none.
    bool CallOperation(std::string_view op);
    // The class's named operations; subclasses list theirs with KV_OPERATIONS.
    virtual std::span<const Operation> Operations() const { return {}; }

    // Hooks. The default per-frame hooks tell the engine they are not needed, so a
    // component that does not override them costs nothing per frame.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { wantsUpdate_ = false; }
    virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // The tags of the objects whose contacts (OnTriggerEnter, OnCollisionEnter) this component
    // reacts to. The colliders of its object meet the colliders of objects so tagged whatever
    // their collision layers say, so the component hears its contacts on any object.
    virtual std::span<const std::string_view> ContactTags() const { return {}; }
    // The object's tag changed, or a component with contact tags was added to it.
    virtual void OnContactTagsChanged() {}

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableCalled_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    bool wantsUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool inUpdateList_ = false;
    int routineCount_ = 0;
    // Bumped by CancelInvoke(): delayed calls made under an older value are void.
    mutable std::uint32_t invokeEpoch_ = 0;
    int invokeCount_ = 0;
};

// Declares a component class's named operations, e.g.
//   KV_OPERATIONS(TowerControl, KV_OP(TowerControl, FireBullet), KV_OP(TowerControl, Stop))
#define KV_OP(Class, Method) \
    ::Engine::Operation { #Method, [](::Engine::Component& c) { static_cast<Class&>(c).Method(); } }
#define KV_OPERATIONS(Class, ...)                                                   \
    std::span<const ::Engine::Operation> Operations() const override {              \
        static const ::Engine::Operation ops[] = {__VA_ARGS__};                     \
        return ops;                                                                 \
    }

}  // namespace Engine
