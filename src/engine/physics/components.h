// Collider components on the collision world. A collider registers a shape with its engine's
// PhysicsSystem when it is created, follows its object's world pose at every fixed step and
// hands trigger and collision enters to every component of its object (OnTriggerEnter,
// OnCollisionEnter). A collider whose object is inactive, or that is disabled, takes part in
// nothing. Both sides of a new contact hear of it; an object deactivated while contacts are
// delivered receives nothing more in that step (later contacts of its own or of its partners).
//
// Sizes are world units and are not scaled by the transform.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace Engine {

class Engine;
class SceneObject;

// Base of the three collider kinds. The shape is made in the collision world at the first
// fixed step (or ClosestPoint) after creation, from the fields as they stand then; later
// changes of size, centre or trigger flag are not applied.
class Collider : public Component {
public:
    Vector3 center{};  // offset of the shape in the object's local frame
    bool isTrigger = false;
    // Collision layer (0-31) and the layers this collider meets; a pair is considered when each
    // side's mask holds the other's layer. Scene data keeps apart what no component of either
    // side reacts to (enemies among themselves), so such pairs cost nothing. Whatever the
    // layers, the collider also meets the colliders of objects whose tag a component of its
    // object reacts to (Component::ContactTags), also when that component or the tag comes
    // later.
    std::uint8_t layer = 0;
    std::uint32_t layerMask = ~0u;

    // The point of the collider closest to `position` (the position itself when inside), at the
    // pose of the last fixed step or of its creation.
    Vector3 ClosestPoint(Vector3 position) const;
    // The handle in the collision world; empty before creation and after destruction.
    ColliderHandle handle() const { return handle_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnContactTagsChanged() override;

protected:
    virtual ColliderHandle Create(PhysicsWorld& world, const ColliderDesc& desc) = 0;

private:
    friend class PhysicsSystem;
    ColliderHandle handle_{};
    std::uint32_t slot_ = 0;  // index in the system's list + 1
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    ColliderHandle Create(PhysicsWorld& world, const ColliderDesc& desc) override;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};  // full size along the local axes

protected:
    ColliderHandle Create(PhysicsWorld& world, const ColliderDesc& desc) override;
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;  // full height along local Y, caps included

protected:
    ColliderHandle Create(PhysicsWorld& world, const ColliderDesc& desc) override;
};

// A collision as handed to OnCollisionEnter, seen from the receiving object.
struct Collision {
    std::vector<ContactPoint> contacts;  // world points; normals point towards the receiver
    Collider* collider = nullptr;        // the other collider
    SceneObject* gameObject = nullptr;   // the other collider's object
    std::string tag;                     // that object's tag
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
};

// The per-engine collision world of the collider components. Created on first use; it steps
// once per fixed step, after FixedUpdate (a fixed-step hook of the engine).
class PhysicsSystem {
public:
    static PhysicsSystem& Of(Engine& engine);
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem();
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    PhysicsWorld& world() { return world_; }
    std::size_t colliderCount() const { return colliders_.size(); }
    // Pushes the poses, steps the world and delivers this step's enters.
    void Step();

private:
    friend class Collider;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Create(Collider& c);
    // The tag of the collider's object and the tags its components react to, to the world.
    void Refilter(Collider& c);
    std::span<const std::string_view> ListenedTags(const SceneObject& obj);
    void Deliver(Collider& self, ColliderHandle selfHandle, Collider& other, bool isCollision,
                 std::span<const ContactPoint> points);
    bool Live(ColliderHandle h) const;

    Engine& engine_;
    PhysicsWorld world_;
    std::vector<Collider*> colliders_;
    std::uint64_t hook_ = 0;
    bool pending_ = false;  // colliders registered since the last step wait for their shape
    std::vector<std::string_view> listens_;  // reused by ListenedTags
    // The collision handed to handlers, kept so that its storage is reused (deliveries do not
    // nest: the world refuses to step while it delivers).
    Collision collision_;
};

}  // namespace Engine
