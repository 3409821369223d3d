#include "engine/physics/components.h"

#include <exception>

#include "engine/core/engine.h"
#include "engine/core/hook_call.h"

namespace Engine {

// ---------------------------------------------------------------- colliders

void Collider::Awake() {
    PhysicsSystem::Of(gameObject().engine()).Register(*this);
}

void Collider::OnEnable() {
    if (handle_) PhysicsSystem::Of(gameObject().engine()).world().SetEnabled(handle_, true);
}

void Collider::OnDisable() {
    if (handle_) PhysicsSystem::Of(gameObject().engine()).world().SetEnabled(handle_, false);
}

void Collider::OnDestroy() {
    if (slot_ != 0) PhysicsSystem::Of(gameObject().engine()).Unregister(*this);
}

void Collider::OnContactTagsChanged() {
    if (handle_) PhysicsSystem::Of(gameObject().engine()).Refilter(*this);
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

PhysicsSystem::~PhysicsSystem() {
    engine_.RemoveHook(hook_);
}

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
    desc.layer = c.layer;
    desc.layerMask = c.layerMask;
    desc.listensTo = ListenedTags(obj);
    desc.userData = &c;
    desc.tag = obj.tag();
    desc.position = obj.transform().position();
    desc.rotation = obj.transform().rotation();
    desc.enabled = c.enabled() && obj.activeInHierarchy();
    c.handle_ = c.Create(world_, desc);
}

std::span<const std::string_view> PhysicsSystem::ListenedTags(const SceneObject& obj) {
    listens_.clear();
    for (const auto& comp : obj.components())
        for (std::string_view t : comp->ContactTags()) listens_.push_back(t);
    return listens_;
}

void PhysicsSystem::Refilter(Collider& c) {
    const SceneObject& obj = c.gameObject();
    world_.SetTag(c.handle_, obj.tag());
    world_.SetListenedTags(c.handle_, ListenedTags(obj));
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
        if (!c->handle_) continue;
        const Transform& t = c->gameObject().transform();
        world_.SetPoseIfEnabled(c->handle_, t.position(), t.rotation());
    }
    world_.Step();
    // Both sides of a contact hear of it, the lower slot first, unless one side is already out
    // (disabled, removed or deactivated by an earlier contact of this step). A side that drops
    // out while handling a contact receives nothing more in this step.
    for (const ContactEvent& e : world_.Events()) {
        if (e.kind != ContactKind::TriggerEnter && e.kind != ContactKind::CollisionEnter) continue;
        if (!Live(e.a) || !Live(e.b)) continue;
        auto* a = static_cast<Collider*>(world_.UserData(e.a));
        auto* b = static_cast<Collider*>(world_.UserData(e.b));
        if (!a || !b) continue;
        bool collision = e.kind == ContactKind::CollisionEnter;
        Deliver(*a, e.a, *b, collision, world_.Points(e, false));
        if (Live(e.b)) Deliver(*b, e.b, *a, collision, world_.Points(e, true));
    }
}

bool PhysicsSystem::Live(ColliderHandle h) const {
    return world_.IsLive(h);
}

void PhysicsSystem::Deliver(Collider& self, ColliderHandle selfHandle, Collider& other,
                            bool isCollision, std::span<const ContactPoint> points) {
    SceneObject& obj = self.gameObject();
    // The collision lives in storage kept from earlier contacts, so a contact costs no
    // allocation once its sizes have been seen.
    if (isCollision) {
        collision_.contacts.assign(points.begin(), points.end());
        collision_.collider = &other;
        collision_.gameObject = &other.gameObject();
        collision_.tag = other.gameObject().tag();
    }
    // Components added by a handler do not receive this contact (they come after the first
    // `count`); removal is deferred to the end of the frame, so the indices hold.
    const std::size_t count = obj.components().size();
    for (std::size_t i = 0; i < count; ++i) {
        // A handler that deactivates this object (or disables the collider) ends its delivery.
        if (!Live(selfHandle) || !obj.activeInHierarchy()) return;
        Component* comp = obj.components()[i].get();
        if (isCollision)
            CallHook(comp, "OnCollisionEnter", [&] { comp->OnCollisionEnter(collision_); });
        else
            CallHook(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(other); });
    }
}

}  // namespace Engine
