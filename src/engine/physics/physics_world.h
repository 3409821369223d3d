// The collision world: sphere, box and capsule colliders on Bullet's collision world (no
// dynamics). Colliders are addressed by handles; a Collider component owns one handle, pushes
// its object's world pose before every fixed step and receives the contacts delivered after it.
//
// Units: world units (metres), rotations as unit quaternions. Not thread-safe: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

// Names one collider of one PhysicsWorld. A default handle names nothing; a handle whose
// collider was removed is stale (Contains() is false) and is never reused for another collider.
struct ColliderHandle {
    std::uint32_t index = 0;       // slot number + 1; 0 = no collider
    std::uint32_t generation = 0;  // bumped each time the slot is freed
    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const ColliderHandle&) const = default;
};

enum class ColliderShape : std::uint8_t { Sphere, Box, Capsule };

// Everything about a collider except its geometry. The world keeps its own copy of the tag.
struct ColliderDesc {
    bool isTrigger = false;    // a trigger reports trigger contacts and has no collision response
    std::uint64_t userId = 0;  // caller's id, handed back in every contact
    void* userData = nullptr;  // caller's pointer, handed back in every contact; not owned
    std::string tag;           // the owning object's tag ("Enemy", "Player", ...)
    Vector3 position{};        // initial world pose of the owning object
    Quaternion rotation{};
    bool enabled = true;  // a disabled collider takes part in nothing and reports nothing
    // Collision layer (0-31) and the layers it meets: two colliders are paired when each one's
    // mask holds the other's layer, or when one of them listens to the other's tag. Pairs kept
    // apart never reach the narrow phase.
    std::uint8_t layer = 0;
    std::uint32_t layerMask = ~0u;
    // The tags of the colliders this one meets whatever the layers say: those its owner reacts
    // to. Read during the Add call only.
    std::span<const std::string_view> listensTo{};
};

enum class ContactKind : std::uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

// One contact point of a collision, as seen from one collider ("self").
struct ContactPoint {
    Vector3 point;     // world position, midway between the two surfaces
    Vector3 normal;    // unit world direction from the other collider towards self
    float separation;  // signed gap between the surfaces; negative while they penetrate
};

// A contact as delivered to one of its two colliders. Views into the world's storage: valid only
// during the callback that receives it.
struct Contact {
    ContactKind kind;
    ColliderHandle self;
    ColliderHandle other;
    std::uint64_t selfId;
    std::uint64_t otherId;
    void* selfData;
    void* otherData;
    std::string_view selfTag;
    std::string_view otherTag;
    std::span<const ContactPoint> points;  // collision enters only (1-4 points); empty otherwise
};

// A contact as recorded by Step(): one per pair and kind, `a` has the lower slot number.
struct ContactEvent {
    ContactKind kind;
    ColliderHandle a;
    ColliderHandle b;
    std::uint32_t firstPoint;  // into the point store; `pointCount` points seen from a, then from b
    std::uint32_t pointCount;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Add a collider. `center` is the offset of the shape from the owning object's position, in
    // the object's local frame. Sizes must be positive and finite and the layer below 32 (else
    // std::invalid_argument).
    // Capsule: vertical (local Y) axis, `height` is the full height including both caps; a
    // height below 2 × radius gives a sphere.
    [[nodiscard]] ColliderHandle AddSphere(Vector3 center, float radius, const ColliderDesc& desc);
    [[nodiscard]] ColliderHandle AddBox(Vector3 center, Vector3 size, const ColliderDesc& desc);
    [[nodiscard]] ColliderHandle AddCapsule(Vector3 center, float radius, float height,
                                            const ColliderDesc& desc);
    // Removes the collider at once; pending contacts naming it are skipped. Removing an empty or
    // stale handle does nothing. Allowed during contact delivery.
    void Remove(ColliderHandle h);

    // The owning object's world pose; takes effect at the next Step(). Allowed during delivery.
    void SetPose(ColliderHandle h, Vector3 position, Quaternion rotation);
    // Disabling drops the collider's current overlaps without exit contacts, so enabling it again
    // over the same collider reports a fresh enter. Allowed during delivery: the collider then
    // receives nothing more in that delivery, even if enabled again meanwhile (a pooled bullet
    // handed out anew), and neither does the partner of any later contact naming it.
    void SetEnabled(ColliderHandle h, bool enabled);
    // A new tag, or new tags listened to, take effect at the next Step(): pairs they allow are
    // found then (an enter when they touch), pairs they no longer allow end (an exit), and a
    // pair allowed before and after that goes on touching reports nothing. Allowed during
    // delivery.
    void SetTag(ColliderHandle h, std::string_view tag);
    void SetListenedTags(ColliderHandle h, std::span<const std::string_view> tags);

    [[nodiscard]] bool Contains(ColliderHandle h) const;
    [[nodiscard]] bool IsEnabled(ColliderHandle h) const;
    // The handle names a collider and it is enabled (false for empty or stale handles).
    [[nodiscard]] bool IsLive(ColliderHandle h) const;
    // SetPose for an enabled collider; false (and nothing set) for a disabled, empty or stale one.
    bool SetPoseIfEnabled(ColliderHandle h, Vector3 position, Quaternion rotation);
    [[nodiscard]] bool IsTrigger(ColliderHandle h) const;
    [[nodiscard]] ColliderShape Shape(ColliderHandle h) const;
    [[nodiscard]] std::string_view Tag(ColliderHandle h) const;
    [[nodiscard]] std::uint64_t UserId(ColliderHandle h) const;
    [[nodiscard]] void* UserData(ColliderHandle h) const;
    [[nodiscard]] std::size_t ColliderCount() const { return liveCount_; }

    // The point of the collider (its volume) closest to `position`, at its current pose: the
    // position itself when it lies inside. Works for disabled colliders too.
    [[nodiscard]] Vector3 ClosestPoint(ColliderHandle h, Vector3 position) const;

    // Runs the broad and narrow phase over the current poses and records this step's contacts:
    // an enter for each pair that started to overlap (trigger enter when either collider is a
    // trigger, collision enter with contact points otherwise) and an exit for each pair that
    // stopped. A pair that stays overlapping records nothing. Replaces the previous step's
    // contacts. Call once per fixed step, after the poses are pushed; not during delivery.
    void Step();

    // This step's contacts in delivery order (pairs by slot number), and their points.
    [[nodiscard]] std::span<const ContactEvent> Events() const { return events_; }
    [[nodiscard]] std::span<const ContactPoint> Points(const ContactEvent& e, bool fromB) const;

    // Calls `sink(const Contact&)` for each recorded contact, first for collider a, then for b.
    // Before every call both colliders are checked again: a removed or disabled one (for example
    // disabled by an earlier callback of this very loop) gets nothing, and nor does its partner.
    template <class Sink>
    void DeliverEvents(Sink&& sink) {
        using S = std::remove_reference_t<Sink>;
        DeliverEventsImpl([](const void* ctx,
                             const Contact& c) { (*static_cast<S*>(const_cast<void*>(ctx)))(c); },
                          static_cast<const void*>(&sink));
    }

    // Bytes our side keeps per collider (slot, Bullet object and shape), for the benchmarks.
    [[nodiscard]] static std::size_t BytesPerColliderEstimate(ColliderShape shape);

private:
    struct Impl;
    struct Slot;
    using SinkFn = void (*)(const void*, const Contact&);
    void DeliverEventsImpl(SinkFn fn, const void* ctx);
    ColliderHandle AddCollider(ColliderShape shape, Vector3 center, Vector3 dims,
                               const ColliderDesc& desc);
    Slot& At(ColliderHandle h);
    const Slot& At(ColliderHandle h) const;
    const Slot* Find(ColliderHandle h) const;
    static void Place(Slot& s, Vector3 position, Quaternion rotation);
    void ForgetPairsOf(std::uint32_t slot);
    std::uint32_t TagBit(std::string_view tag, bool add);
    void Refilter(Slot& s);

    std::unique_ptr<Impl> impl_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint64_t> overlapping_;  // pair keys of the last step
    std::vector<std::uint32_t> forgotten_;    // slots whose overlaps were dropped since then
    std::vector<ContactEvent> events_;
    std::vector<ContactPoint> points_;
    std::vector<std::uint32_t> muted_;       // slots disabled during the running delivery
    std::vector<std::string> listenedTags_;  // the tags some collider listens to, by bit
    std::size_t liveCount_ = 0;
    bool delivering_ = false;
};

}  // namespace Engine
