#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

namespace {

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}
std::uint32_t KeyA(std::uint64_t k) {
    return static_cast<std::uint32_t>(k >> 32);
}
std::uint32_t KeyB(std::uint64_t k) {
    return static_cast<std::uint32_t>(k);
}

// A pair found touching in this step, with the manifold that holds its points.
struct TouchingPair {
    std::uint64_t key;
    btPersistentManifold* manifold;
};

// A pair that started or stopped touching in this step.
struct PairChange {
    std::uint64_t key;
    const btPersistentManifold* manifold;  // enters only
    bool enter;
    bool operator<(const PairChange& o) const { return key < o.key; }
};

// The pair keys of one step, asked "is this pair in it?" in constant time. Open addressing with
// linear probing; 0 never names a pair (its two slots differ). Emptied through the cells it
// used, so clearing costs what was put in, and the storage is kept for the next step.
class PairSet {
public:
    // False when the key was there already.
    bool Insert(std::uint64_t k) {
        if ((used_.size() + 1) * 2 > table_.size()) Grow();
        return Put(k);
    }
    bool Contains(std::uint64_t k) const {
        if (table_.empty()) return false;
        for (std::size_t i = Home(k);; i = (i + 1) & mask_) {
            if (table_[i] == k) return true;
            if (table_[i] == 0) return false;
        }
    }
    void Clear() {
        for (std::uint32_t i : used_) table_[i] = 0;
        used_.clear();
    }

private:
    std::size_t Home(std::uint64_t k) const {
        return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    bool Put(std::uint64_t k) {
        std::size_t i = Home(k);
        for (; table_[i] != 0; i = (i + 1) & mask_)
            if (table_[i] == k) return false;
        table_[i] = k;
        used_.push_back(static_cast<std::uint32_t>(i));
        return true;
    }
    void Grow() {
        std::vector<std::uint64_t> keys;
        keys.reserve(used_.size());
        for (std::uint32_t i : used_) keys.push_back(table_[i]);
        bits_ = table_.empty() ? 6 : bits_ + 1;
        table_.assign(std::size_t{1} << bits_, 0);
        mask_ = table_.size() - 1;
        used_.clear();
        for (std::uint64_t k : keys) Put(k);
    }

    std::vector<std::uint64_t> table_;
    std::vector<std::uint32_t> used_;
    std::size_t mask_ = 0;
    unsigned bits_ = 0;
};

// The dispatcher through which the world looks at each pair right where Bullet's narrow phase
// handles it, so no second pass over all manifolds is needed.
struct PairDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    std::vector<TouchingPair>* touching = nullptr;
    btManifoldArray manifolds;  // reused for every pair
};

// Bullet keeps a pair's points from earlier steps and only refreshes them; such a point can
// outlive the overlap (for instance one whose normal degenerated while the centres met). So
// every manifold is emptied once this step is done with it (here, or after Step() has read the
// touching ones), and each pair is judged on this step's points alone. The narrow phase also
// records points a little apart (within the contact threshold), so a pair counts once a point
// reaches zero separation.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    auto& d = static_cast<PairDispatcher&>(dispatcher);
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (!pair.m_algorithm) return;
    d.manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(d.manifolds);
    for (int i = 0; i < d.manifolds.size(); ++i) {
        btPersistentManifold* m = d.manifolds[i];
        const int n = m->getNumContacts();
        bool touching = false;
        for (int j = 0; j < n && !touching; ++j)
            touching = m->getContactPoint(j).getDistance() <= 0;
        if (!touching) {
            if (n > 0) m->clearManifold();
            continue;
        }
        auto a = static_cast<std::uint32_t>(m->getBody0()->getUserIndex());
        auto b = static_cast<std::uint32_t>(m->getBody1()->getUserIndex());
        d.touching->push_back({PairKey(a, b), m});
    }
}

// Bullet's pair filter, widened: a pair whose layers keep it apart is still considered when
// one side listens to the other's tag. Each object carries its listened tags in user index 2
// and its own tag in user index 3, as bits of the world's listened tags. Pairs of two layers
// where nobody listens (a crowd of enemies) are refused on the proxies alone.
struct PairFilter : btOverlapFilterCallback {
    int listeningLayers = 0;  // the layers of every collider that ever listened to a tag
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
            (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0)
            return true;
        if (((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & listeningLayers) == 0)
            return false;
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return ((a->getUserIndex2() & b->getUserIndex3()) |
                (b->getUserIndex2() & a->getUserIndex3())) != 0;
    }
};

// Listened tags get a bit each; the last bit is shared by every tag past the others, so a
// listener of one of those meets all of them (more pairs, never fewer).
constexpr std::size_t kTagBits = 32;

}  // namespace

struct PhysicsWorld::Impl {
    Impl() {
        dispatcher.touching = &touching;
        dispatcher.setNearCallback(&NearCallback);
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }
    PairFilter filter;
    btDefaultCollisionConfiguration config;
    PairDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<TouchingPair> touching;  // reused every step
    std::vector<PairChange> changes;     // reused every step
    std::vector<std::uint64_t> keys;     // reused every step
    PairSet last, now;                   // the pairs of the last step and of this one
};

struct PhysicsWorld::Slot {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    std::string tag;
    void* userData = nullptr;
    std::uint64_t userId = 0;
    Vector3 center{};  // local offset of the shape
    Vector3 dims{};    // sphere: (r, -, -); box: half extents; capsule: (r, half segment, -)
    Vector3 position{};
    Quaternion rotation{};
    std::uint32_t generation = 0;
    ColliderShape kind = ColliderShape::Sphere;
    bool live = false;
    bool trigger = false;
    bool enabled = false;
    bool muted = false;      // disabled during the running delivery: silent until it ends
    bool forgotten = false;  // overlaps dropped since the last step (disabled or removed)
    int group = 1;           // Bullet's filter group and mask, from the layer and layer mask
    int mask = -1;
    std::uint32_t listens = 0;  // bits of the tags this collider listens to
    std::uint32_t tagBit = 0;   // the bit of its tag, when some collider listens to it
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // The collision world must let go of the objects while they still exist.
    for (Slot& s : slots_)
        if (s.live && s.enabled) impl_->world.removeCollisionObject(s.object.get());
}

ColliderHandle PhysicsWorld::AddSphere(Vector3 center, float radius, const ColliderDesc& desc) {
    if (!(radius > 0) || !std::isfinite(radius))
        throw std::invalid_argument("PhysicsWorld::AddSphere: radius must be positive");
    return AddCollider(ColliderShape::Sphere, center, {radius, 0, 0}, desc);
}

ColliderHandle PhysicsWorld::AddBox(Vector3 center, Vector3 size, const ColliderDesc& desc) {
    if (!(size.x > 0 && size.y > 0 && size.z > 0) || !Finite(size))
        throw std::invalid_argument("PhysicsWorld::AddBox: every side must be positive");
    return AddCollider(ColliderShape::Box, center, size * 0.5f, desc);
}

ColliderHandle PhysicsWorld::AddCapsule(Vector3 center, float radius, float height,
                                        const ColliderDesc& desc) {
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(height))
        throw std::invalid_argument("PhysicsWorld::AddCapsule: radius must be positive");
    float halfSegment = std::max(0.0f, height * 0.5f - radius);
    return AddCollider(ColliderShape::Capsule, center, {radius, halfSegment, 0}, desc);
}

ColliderHandle PhysicsWorld::AddCollider(ColliderShape shape, Vector3 center, Vector3 dims,
                                         const ColliderDesc& desc) {
    if (!Finite(center)) throw std::invalid_argument("PhysicsWorld: collider centre is not finite");
    if (desc.layer >= 32) throw std::invalid_argument("PhysicsWorld: the layer must be below 32");
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    switch (shape) {
        case ColliderShape::Sphere:
            s.shape = std::make_unique<btSphereShape>(dims.x);
            break;
        case ColliderShape::Box:
            s.shape = std::make_unique<btBoxShape>(ToBt(dims));
            break;
        case ColliderShape::Capsule:
            s.shape = std::make_unique<btCapsuleShape>(dims.x, dims.y * 2.0f);
            break;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserIndex(static_cast<int>(index));
    s.object->setActivationState(DISABLE_DEACTIVATION);
    if (desc.isTrigger)
        s.object->setCollisionFlags(s.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    s.tag = desc.tag;
    s.userData = desc.userData;
    s.userId = desc.userId;
    s.center = center;
    s.dims = dims;
    s.kind = shape;
    s.live = true;
    s.trigger = desc.isTrigger;
    s.enabled = false;
    s.group = static_cast<int>(1u << desc.layer);
    s.mask = static_cast<int>(desc.layerMask);
    s.listens = 0;
    for (std::string_view t : desc.listensTo) s.listens |= TagBit(t, true);
    s.tagBit = TagBit(s.tag, false);
    s.object->setUserIndex2(static_cast<int>(s.listens));
    s.object->setUserIndex3(static_cast<int>(s.tagBit));
    if (s.listens != 0) impl_->filter.listeningLayers |= s.group;
    ++liveCount_;
    ColliderHandle h{index + 1, s.generation};
    SetPose(h, desc.position, desc.rotation);
    SetEnabled(h, desc.enabled);
    return h;
}

void PhysicsWorld::Remove(ColliderHandle h) {
    if (!Find(h)) return;
    std::uint32_t index = h.index - 1;
    Slot& s = slots_[index];
    if (s.enabled) {
        impl_->world.removeCollisionObject(s.object.get());
        ForgetPairsOf(index);
    }
    s.object.reset();
    s.shape.reset();
    s.tag.clear();
    s.userData = nullptr;
    s.live = false;
    s.enabled = false;
    ++s.generation;
    --liveCount_;
    freeSlots_.push_back(index);
}

bool PhysicsWorld::IsLive(ColliderHandle h) const {
    const Slot* s = Find(h);
    return s && s->enabled;
}

bool PhysicsWorld::SetPoseIfEnabled(ColliderHandle h, Vector3 position, Quaternion rotation) {
    const Slot* s = Find(h);
    if (!s || !s->enabled) return false;
    Place(const_cast<Slot&>(*s), position, rotation);
    return true;
}

void PhysicsWorld::SetPose(ColliderHandle h, Vector3 position, Quaternion rotation) {
    Place(At(h), position, rotation);
}

void PhysicsWorld::Place(Slot& s, Vector3 position, Quaternion rotation) {
    s.position = position;
    s.rotation = rotation;
    Vector3 c = position + rotation * s.center;
    s.object->setWorldTransform(
        btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), ToBt(c)));
}

void PhysicsWorld::SetEnabled(ColliderHandle h, bool enabled) {
    Slot& s = At(h);
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    if (enabled) {
        impl_->world.addCollisionObject(s.object.get(), s.group, s.mask);
    } else {
        impl_->world.removeCollisionObject(s.object.get());
        ForgetPairsOf(h.index - 1);
        if (delivering_ && !s.muted) {
            s.muted = true;
            muted_.push_back(h.index - 1);
        }
    }
}

void PhysicsWorld::SetTag(ColliderHandle h, std::string_view tag) {
    Slot& s = At(h);
    if (s.tag == tag) return;
    s.tag = tag;
    const std::uint32_t bit = TagBit(tag, false);
    if (bit == s.tagBit) return;
    s.tagBit = bit;
    s.object->setUserIndex3(static_cast<int>(bit));
    Refilter(s);
}

void PhysicsWorld::SetListenedTags(ColliderHandle h, std::span<const std::string_view> tags) {
    Slot& s = At(h);
    std::uint32_t listens = 0;
    for (std::string_view t : tags) listens |= TagBit(t, true);
    if (listens == s.listens) return;
    s.listens = listens;
    s.object->setUserIndex2(static_cast<int>(listens));
    if (listens != 0) impl_->filter.listeningLayers |= s.group;
    Refilter(s);
}

// The bit of a listened tag; 0 for a tag nobody listens to, unless `add` makes it one. A tag
// newly listened to gives its bit to every collider that carries it.
std::uint32_t PhysicsWorld::TagBit(std::string_view tag, bool add) {
    const auto bitAt = [](std::size_t i) { return 1u << std::min(i, kTagBits - 1); };
    for (std::size_t i = 0; i < listenedTags_.size(); ++i)
        if (listenedTags_[i] == tag) return bitAt(i);
    if (!add) return 0;
    listenedTags_.emplace_back(tag);
    const std::uint32_t bit = bitAt(listenedTags_.size() - 1);
    for (Slot& s : slots_)
        if (s.live && s.tagBit == 0 && s.tag == tag) {
            s.tagBit = bit;
            s.object->setUserIndex3(static_cast<int>(bit));
            Refilter(s);
        }
    return bit;
}

// Bullet judges a pair when it first finds it and keeps it: an enabled collider whose filter
// changed goes through the broad phase anew. Its overlaps of the last step still count, so a
// pair that goes on touching reports no second enter.
void PhysicsWorld::Refilter(Slot& s) {
    if (!s.enabled) return;
    impl_->world.removeCollisionObject(s.object.get());
    impl_->world.addCollisionObject(s.object.get(), s.group, s.mask);
}

bool PhysicsWorld::Contains(ColliderHandle h) const {
    return Find(h) != nullptr;
}
bool PhysicsWorld::IsEnabled(ColliderHandle h) const {
    return At(h).enabled;
}
bool PhysicsWorld::IsTrigger(ColliderHandle h) const {
    return At(h).trigger;
}
ColliderShape PhysicsWorld::Shape(ColliderHandle h) const {
    return At(h).kind;
}
std::string_view PhysicsWorld::Tag(ColliderHandle h) const {
    return At(h).tag;
}
std::uint64_t PhysicsWorld::UserId(ColliderHandle h) const {
    return At(h).userId;
}
void* PhysicsWorld::UserData(ColliderHandle h) const {
    return At(h).userData;
}

const PhysicsWorld::Slot* PhysicsWorld::Find(ColliderHandle h) const {
    if (h.index == 0 || h.index > slots_.size()) return nullptr;
    const Slot& s = slots_[h.index - 1];
    return (s.live && s.generation == h.generation) ? &s : nullptr;
}

const PhysicsWorld::Slot& PhysicsWorld::At(ColliderHandle h) const {
    const Slot* s = Find(h);
    if (!s) throw std::invalid_argument("PhysicsWorld: the collider handle names no collider");
    return *s;
}

PhysicsWorld::Slot& PhysicsWorld::At(ColliderHandle h) {
    return const_cast<Slot&>(static_cast<const PhysicsWorld*>(this)->At(h));
}

// The slot's overlaps of the last step no longer count; the next Step() passes over them
// without exits, whatever collider holds the slot by then.
void PhysicsWorld::ForgetPairsOf(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.forgotten) return;
    s.forgotten = true;
    forgotten_.push_back(slot);
}

Vector3 PhysicsWorld::ClosestPoint(ColliderHandle h, Vector3 position) const {
    const Slot& s = At(h);
    Vector3 c = s.position + s.rotation * s.center;
    Vector3 local = s.rotation.Inverse() * (position - c);
    Vector3 q = local;
    switch (s.kind) {
        case ColliderShape::Sphere: {
            float d = local.Magnitude();
            if (d <= s.dims.x) return position;
            q = local * (s.dims.x / d);
            break;
        }
        case ColliderShape::Box: {
            q = {std::clamp(local.x, -s.dims.x, s.dims.x), std::clamp(local.y, -s.dims.y, s.dims.y),
                 std::clamp(local.z, -s.dims.z, s.dims.z)};
            if (q == local) return position;
            break;
        }
        case ColliderShape::Capsule: {
            Vector3 axisPoint{0, std::clamp(local.y, -s.dims.y, s.dims.y), 0};
            Vector3 v = local - axisPoint;
            float d = v.Magnitude();
            if (d <= s.dims.x) return position;
            q = axisPoint + v * (s.dims.x / d);
            break;
        }
    }
    return c + s.rotation * q;
}

void PhysicsWorld::Step() {
    if (delivering_)
        throw std::logic_error("PhysicsWorld::Step was called while contacts were being delivered");
    Impl& w = *impl_;
    w.touching.clear();
    w.world.performDiscreteCollisionDetection();  // the near callback fills w.touching

    // Only the pairs that changed are ordered: enters (touching now, and not in the last step or
    // forgotten since) and exits (in the last step, not forgotten, not touching now).
    auto forgotten = [this](std::uint64_t k) {
        return slots_[KeyA(k)].forgotten || slots_[KeyB(k)].forgotten;
    };
    w.changes.clear();
    w.keys.clear();
    for (const TouchingPair& t : w.touching) {
        if (!w.now.Insert(t.key)) continue;  // one manifold per pair counts
        w.keys.push_back(t.key);
        if (!w.last.Contains(t.key) || forgotten(t.key))
            w.changes.push_back({t.key, t.manifold, true});
    }
    for (std::uint64_t k : overlapping_)
        if (!forgotten(k) && !w.now.Contains(k)) w.changes.push_back({k, nullptr, false});
    std::sort(w.changes.begin(), w.changes.end());
    for (std::uint32_t i : forgotten_) slots_[i].forgotten = false;
    forgotten_.clear();
    w.last.Clear();
    std::swap(w.last, w.now);
    overlapping_.swap(w.keys);

    events_.clear();
    points_.clear();
    auto addEvent = [this](std::uint64_t key, bool enter, const btPersistentManifold* m) {
        std::uint32_t ia = KeyA(key), ib = KeyB(key);
        const Slot& a = slots_[ia];
        const Slot& b = slots_[ib];
        bool trigger = a.trigger || b.trigger;
        ContactEvent e{};
        e.kind = trigger ? (enter ? ContactKind::TriggerEnter : ContactKind::TriggerExit)
                         : (enter ? ContactKind::CollisionEnter : ContactKind::CollisionExit);
        e.a = {ia + 1, a.generation};
        e.b = {ib + 1, b.generation};
        e.firstPoint = static_cast<std::uint32_t>(points_.size());
        e.pointCount = 0;
        if (m && !trigger) {
            // Bullet's normal points from body1 towards body0.
            bool aIsBody0 = static_cast<std::uint32_t>(m->getBody0()->getUserIndex()) == ia;
            const int n = m->getNumContacts();
            for (int j = 0; j < n; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                Vector3 mid = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                Vector3 normal = FromBt(p.m_normalWorldOnB);
                points_.push_back({mid, aIsBody0 ? normal : -normal, p.getDistance()});
            }
            e.pointCount = static_cast<std::uint32_t>(n);
            for (int j = 0; j < n; ++j) {
                ContactPoint q = points_[e.firstPoint + j];
                q.normal = -q.normal;
                points_.push_back(q);
            }
        }
        events_.push_back(e);
    };
    for (const PairChange& c : w.changes) addEvent(c.key, c.enter, c.manifold);
    for (const TouchingPair& t : w.touching) t.manifold->clearManifold();
}

std::span<const ContactPoint> PhysicsWorld::Points(const ContactEvent& e, bool fromB) const {
    if (e.pointCount == 0) return {};
    std::size_t first = e.firstPoint + (fromB ? e.pointCount : 0);
    if (first + e.pointCount > points_.size()) return {};
    return std::span<const ContactPoint>(points_).subspan(first, e.pointCount);
}

void PhysicsWorld::DeliverEventsImpl(SinkFn fn, const void* ctx) {
    if (delivering_) throw std::logic_error("PhysicsWorld::DeliverEvents is already running");
    delivering_ = true;
    struct Reset {  // also when a callback throws
        PhysicsWorld& w;
        ~Reset() {
            for (std::uint32_t i : w.muted_) w.slots_[i].muted = false;
            w.muted_.clear();
            w.delivering_ = false;
        }
    } reset{*this};
    // Callbacks may add colliders (growing slots_) or remove them, so every access goes by index.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const ContactEvent e = events_[i];
        for (int side = 0; side < 2; ++side) {
            const Slot* a = Find(e.a);
            const Slot* b = Find(e.b);
            if (!a || !b || !a->enabled || !b->enabled || a->muted || b->muted) break;
            const bool fromB = side == 1;
            const Slot& self = fromB ? *b : *a;
            const Slot& other = fromB ? *a : *b;
            Contact c{e.kind,       fromB ? e.b : e.a, fromB ? e.a : e.b, self.userId,
                      other.userId, self.userData,     other.userData,    self.tag,
                      other.tag,    Points(e, fromB)};
            fn(ctx, c);
        }
    }
}

std::size_t PhysicsWorld::BytesPerColliderEstimate(ColliderShape shape) {
    std::size_t shapeBytes = shape == ColliderShape::Sphere ? sizeof(btSphereShape)
                             : shape == ColliderShape::Box  ? sizeof(btBoxShape)
                                                            : sizeof(btCapsuleShape);
    return sizeof(Slot) + sizeof(btCollisionObject) + shapeBytes + sizeof(btDbvtProxy) +
           sizeof(btDbvtNode);
}

}  // namespace Engine
