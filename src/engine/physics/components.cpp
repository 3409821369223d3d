#include "engine/physics/components.h"

#include <exception>

#include "engine/core/engine.h"

namespace Engine {

// ---------------------------------------------------------------- colliders

void Collider::Awake() { PhysicsSystem::Of(gameObject().engine()).Register(*this); }

void Collider::OnEnable() {
    if (handle_) PhysicsSystem::Of(gameObject().engine()).world().SetEnabled(handle_, true);
}

void Collider::OnDisable() {
    if (handle_) PhysicsSystem::Of(gameObject().engine()).world().SetEnabled(handle_, false);
}

void Collider::OnDestroy() {
    if (slot_ != 0) PhysicsSystem::Of(gameObject().engine()).Unregister(*this);
}

Vector3 Collider::ClosestPoint(Vector3 position) const {
    PhysicsSystem& system = PhysicsSystem::Of(gameObject().engine());
    if (!handle_ && slot_ != 0) system.Create(const_cast<Collider&>(*this));
    if (!handle_) return gameObject().transform().position() + center;
    return system.world().ClosestPoint(handle_, position);
}

ColliderHandle SphereCollider::Create(PhysicsWorld& world, const ColliderDesc& desc) {
    return world.AddSphere(center, radius, desc);
}

ColliderHandle BoxCollider::Create(PhysicsWorld& world, const ColliderDesc& desc) {
    return world.AddBox(center, size, desc);
}

ColliderHandle CapsuleCollider::Create(PhysicsWorld& world, const ColliderDesc& desc) {
    return world.AddCapsule(center, radius, height, desc);
}

// ---------------------------------------------------------------- system

PhysicsSystem& PhysicsSystem::Of(Engine& engine) {
    if (PhysicsSystem* s = engine.Service<PhysicsSystem>()) return *s;
    return engine.SetService(std::make_shared<PhysicsSystem>(engine));
}

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
    hook_ = engine_.AddFixedStepHook([this] { Step(); });
}

PhysicsSystem::~PhysicsSystem() { engine_.RemoveHook(hook_); }

void PhysicsSystem::Register(Collider& c) {
    if (c.slot_ != 0) return;
    colliders_.push_back(&c);
    c.slot_ = static_cast<std::uint32_t>(colliders_.size());
    pending_ = true;
}

void PhysicsSystem::Create(Collider& c) {
    const SceneObject& obj = c.gameObject();
    ColliderDesc desc;
    desc.isTrigger = c.isTrigger;
    desc.userData = &c;
    desc.tag = obj.tag();
    desc.position = obj.transform().position();
    desc.rotation = obj.transform().rotation();
    desc.enabled = c.enabled() && obj.activeInHierarchy();
    c.handle_ = c.Create(world_, desc);
}

void PhysicsSystem::Unregister(Collider& c) {
    if (c.handle_) world_.Remove(c.handle_);
    c.handle_ = {};
    std::size_t i = c.slot_ - 1;
    Collider* last = colliders_.back();
    colliders_[i] = last;
    last->slot_ = static_cast<std::uint32_t>(i + 1);
    colliders_.pop_back();
    c.slot_ = 0;
}

void PhysicsSystem::Step() {
    if (pending_) {
        pending_ = false;
        for (Collider* c : colliders_) {
            if (c->handle_) continue;
            try {
                Create(*c);
            } catch (const std::exception& e) {  // a size out of range: the collider stays out
                engine_.console().Error(c->gameObject().name() + ": " + e.what());
            }
        }
    }
    for (Collider* c : colliders_) {
        if (!c->handle_ || !world_.IsEnabled(c->handle_)) continue;
        const Transform& t = c->gameObject().transform();
        world_.SetPose(c->handle_, t.position(), t.rotation());
    }
    world_.Step();
    world_.DeliverEvents([this](const Contact& contact) { Deliver(contact); });
}

bool PhysicsSystem::Live(ColliderHandle h) const { return world_.Contains(h) && world_.IsEnabled(h); }

void PhysicsSystem::Deliver(const Contact& contact) {
    if (contact.kind != ContactKind::TriggerEnter && contact.kind != ContactKind::CollisionEnter)
        return;
    auto* self = static_cast<Collider*>(contact.selfData);
    auto* other = static_cast<Collider*>(contact.otherData);
    if (!self || !other) return;
    SceneObject& obj = self->gameObject();
    Collision collision;
    if (contact.kind == ContactKind::CollisionEnter) {
        collision.contacts.assign(contact.points.begin(), contact.points.end());
        collision.collider = other;
        collision.gameObject = &other->gameObject();
        collision.tag = other->gameObject().tag();
    }
    // Components added by a handler do not receive this contact; removal is deferred anyway.
    std::vector<Component*> targets;
    targets.reserve(obj.components().size());
    for (const auto& comp : obj.components()) targets.push_back(comp.get());
    for (Component* comp : targets) {
        // A handler may have deactivated either object or disabled a collider: then the rest
        // of this contact (and all later ones of those colliders) is dropped.
        if (!Live(contact.self) || !Live(contact.other)) return;
        if (!obj.activeInHierarchy() || !other->gameObject().activeInHierarchy()) return;
        try {
            if (contact.kind == ContactKind::TriggerEnter)
                comp->OnTriggerEnter(*other);
            else
                comp->OnCollisionEnter(collision);
        } catch (const std::exception& e) {
            engine_.console().Error(e.what());
        }
    }
}

}  // namespace Engine
