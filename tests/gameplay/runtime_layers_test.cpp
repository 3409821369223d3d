// The runtime layers the gameplay stands on: collider components and their contacts, navigation
// agents on a built mesh, and the animator's triggers and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "engine/render/render.h"

using namespace Engine;

namespace {

// Records the contacts its object receives; can deactivate its object on the first one.
struct ContactProbe : Component {
    std::vector<std::string> triggers;    // names of the other objects
    std::vector<std::string> collisions;  // names of the other objects
    std::vector<Collision> collisionData;
    // The contact is recorded before the object is switched off, so the one that causes the
    // deactivation still counts.
    bool deactivateOnContact = false;
    bool throwOnContact = false;  // throws a non-standard exception instead of recording
    struct Jam {};
    void OnTriggerEnter(Collider& other) override {
        // Thrown before anything is recorded, so a throwing probe's own lists stay empty. Jam does
        // not derive from std::exception and has no message, which leaves only its type to report.
        if (throwOnContact) throw Jam{};
        triggers.push_back(other.gameObject().name());
        if (deactivateOnContact) gameObject().SetActive(false);
    }
    void OnCollisionEnter(const Collision& c) override {
        if (throwOnContact) throw 3;
        collisions.push_back(c.gameObject->name());
        // A copy is kept so that tests can look at the contact points and normals after the step
        // has ended.
        collisionData.push_back(c);
        if (deactivateOnContact) gameObject().SetActive(false);
    }
};

class PhysicsComponentsTest : public ::testing::Test {
protected:
    Engine::Engine engine;

    template <class C>
    C& Body(const char* name, Vector3 at, bool trigger, SceneObject** objOut = nullptr) {
        // The trigger flag is set after AddComponent, and tests go on to change radius, layer and
        // mask on the returned collider. That works as long as it happens before the next Steps
        // call, when the collider is first simulated.
        SceneObject& o = engine.CreateObject(name);
        o.transform().SetPosition(at);
        C& c = o.AddComponent<C>();
        c.isTrigger = trigger;
        if (objOut) *objOut = &o;
        return c;
    }
    // Each call adds another probe, so one object can carry several, which the tests on delivery
    // order rely on.
    ContactProbe& Probe(Collider& c) { return c.gameObject().AddComponent<ContactProbe>(); }
    // Frames of 0.02 s each; the tests expect new overlaps to be reported within one or two of
    // them.
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) engine.Tick(0.02f);
    }
};

TEST_F(PhysicsComponentsTest, EnterIsReportedOncePerOverlapToEveryComponentOfBothObjects) {
    // No sizes are set, so the test relies on the default sphere and box overlapping with their
    // centres 0.8 apart.
    auto& a = Body<SphereCollider>("A", {0, 0, 0}, true);
    auto& b = Body<BoxCollider>("B", {0.8f, 0, 0}, false);
    ContactProbe& pa = Probe(a);
    ContactProbe& pa2 = Probe(a);
    ContactProbe& pb = Probe(b);
    // The overlap lasts for all ten frames, yet each list must hold one entry, so contacts that
    // persist are not reported again.
    Steps(10);
    EXPECT_EQ(pa.triggers, (std::vector<std::string>{"B"}));
    EXPECT_EQ(pa2.triggers, (std::vector<std::string>{"B"}));
    EXPECT_EQ(pb.triggers, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(pb.collisions.empty()) << "a trigger pair raises no collision";

    // Apart, then together again: a new overlap, a new enter.
    b.gameObject().transform().SetPosition({5, 0, 0});
    // The frames spent apart let the engine see the overlap end; moving the box away and back
    // without a step between would look like one unbroken overlap.
    Steps(3);
    b.gameObject().transform().SetPosition({0.5f, 0, 0});
    Steps(3);
    EXPECT_EQ(pa.triggers.size(), 2u);
    EXPECT_EQ(pb.triggers.size(), 2u);
}

TEST_F(PhysicsComponentsTest, SolidPairsRaiseCollisionsWithContactsTagAndObject) {
    auto& a = Body<SphereCollider>("Shield", {0, 0, 0}, false);
    // The radii add up to 2.25 and the centres are 2.1 apart, so the spheres overlap by 0.15 from
    // the first step.
    a.radius = 2;
    SceneObject* bulletObj = nullptr;
    auto& b = Body<SphereCollider>("Bullet", {0, 0, 2.1f}, false, &bulletObj);
    b.radius = 0.25f;
    bulletObj->SetTag("EnemyProjectile");
    ContactProbe& pa = Probe(a);
    ContactProbe& pb = Probe(b);
    Steps(2);
    ASSERT_EQ(pa.collisions.size(), 1u);
    const Collision& c = pa.collisionData.front();
    EXPECT_EQ(c.tag, "EnemyProjectile");
    EXPECT_EQ(c.collider, &b);
    ASSERT_GE(c.contactCount(), 1);
    // The shield's surface lies at z = 2 and the bullet's near side at 2.1 - 0.25 = 1.85, so a
    // contact point on either surface or between them passes the 0.2 tolerance.
    EXPECT_NEAR(c.GetContact(0).point.z, 2.0f, 0.2f) << "the contact lies where the surfaces meet";
    // Each side's normals point towards itself.
    EXPECT_LT(c.GetContact(0).normal.z, -0.9f);
    ASSERT_EQ(pb.collisionData.size(), 1u);
    ASSERT_GE(pb.collisionData.front().contactCount(), 1);
    EXPECT_GT(pb.collisionData.front().GetContact(0).normal.z, 0.9f);
}

// The component's layer and mask are the ones the world filters by.
TEST_F(PhysicsComponentsTest, ACollidersLayerAndMaskDecideWhatItMeets) {
    // A mask with every bit set. Clearing one bit, as in ~(1u << 8), refuses layer 8 alone, so a
    // failing case can only come from that layer. Refusal by either side is enough to stop the
    // contact.
    constexpr std::uint32_t kAll = ~0u;
    const struct {
        const char* name;
        std::uint32_t maskA, maskB;  // A is on layer 8, B on layer 9
        bool meet;
    } cases[] = {{"both masks hold the other", kAll, kAll, true},
                 {"B refuses A's layer", kAll, ~(1u << 8), false},
                 {"A refuses B's layer", ~(1u << 9), kAll, false}};
    float x = 0;
    for (const auto& c : cases) {
        auto& a = Body<SphereCollider>("A", {x, 0, 0}, true);
        auto& b = Body<SphereCollider>("B", {x + 0.5f, 0, 0}, false);
        a.layer = 8;
        a.layerMask = c.maskA;
        b.layer = 9;
        b.layerMask = c.maskB;
        ContactProbe& pa = Probe(a);
        Steps(2);
        EXPECT_EQ(pa.triggers.size(), c.meet ? 1u : 0u) << c.name;
        // Colliders of earlier cases stay in the engine, so each pair is placed 10 further along
        // to keep it from meeting the previous ones.
        x += 10;
    }
}

// A collider that cannot be made is named once and stays out; a destroyed one leaves the world;
// a component placed before the collider on its object hears the contacts as well.
TEST_F(PhysicsComponentsTest, CollidersEnterAndLeaveTheWorldWithTheirComponents) {
    SceneObject& first = engine.CreateObject("First");
    ContactProbe& before = first.AddComponent<ContactProbe>();
    first.AddComponent<SphereCollider>().isTrigger = true;
    auto& other = Body<SphereCollider>("Other", {0.5f, 0, 0}, false);
    auto& flat = Body<SphereCollider>("Flat", {50, 0, 0}, false);
    // A zero radius can't be simulated. The object stays in the scene, far from the others at x =
    // 50, and only its collider is rejected.
    flat.radius = 0;
    Steps(5);
    EXPECT_EQ(before.triggers, (std::vector<std::string>{"Other"}));
    // Five frames have passed and the error must still appear once, so a rejected collider is not
    // retried with a fresh message each frame.
    EXPECT_EQ(engine.console().Count("Flat: PhysicsWorld::AddSphere: radius must be positive"), 1);
    PhysicsSystem& system = PhysicsSystem::Of(engine);
    // The system counts collider components, including the rejected Flat, while the world counts
    // only what it simulates: 3 against 2. After First is destroyed, both drop by one.
    EXPECT_EQ(system.colliderCount(), 3u);
    EXPECT_EQ(system.world().ColliderCount(), 2u);
    engine.Destroy(first);
    Steps(2);
    EXPECT_EQ(system.colliderCount(), 2u);
    EXPECT_EQ(system.world().ColliderCount(), 1u);
    // Added after First has gone, so this probe hears nothing of that earlier overlap and its list
    // can hold only "Late".
    ContactProbe& po = Probe(other);
    Body<SphereCollider>("Late", {0.2f, 0, 0}, true);
    Steps(2);
    EXPECT_EQ(po.triggers, (std::vector<std::string>{"Late"}));
}

TEST_F(PhysicsComponentsTest, AContactHandlerThatThrowsIsNamedAndTheNextComponentStillHearsIt) {
    // A trigger pair and, far from it, a solid pair; on each the first handler throws.
    auto& trigger = Body<SphereCollider>("Trigger", {0, 0, 0}, true);
    Body<SphereCollider>("T", {0.5f, 0, 0}, false);
    auto& solid = Body<SphereCollider>("Solid", {100, 0, 0}, false);
    Body<SphereCollider>("S", {100.5f, 0, 0}, false);
    // The throwing probe is added first on each object, so the recording probe after it gets the
    // contact only if the exception is caught around each handler rather than around the whole
    // delivery.
    Probe(trigger).throwOnContact = true;
    ContactProbe& afterTrigger = Probe(trigger);
    Probe(solid).throwOnContact = true;
    ContactProbe& afterSolid = Probe(solid);
    Steps(1);
    EXPECT_TRUE(engine.console().Contains(
        LogLevel::Error, "OnTriggerEnter of (anonymous namespace)::ContactProbe on \"Trigger\" "
                         "failed: an exception of type (anonymous namespace)::ContactProbe::Jam"));
    // The solid handler throws a plain int, so the type name must be found for a value that is not
    // even a class.
    EXPECT_TRUE(engine.console().Contains(
        LogLevel::Error, "OnCollisionEnter of (anonymous namespace)::ContactProbe on \"Solid\" "
                         "failed: an exception of type int"));
    EXPECT_EQ(afterTrigger.triggers, (std::vector<std::string>{"T"}));
    EXPECT_EQ(afterSolid.collisions, (std::vector<std::string>{"S"}));
}

TEST_F(PhysicsComponentsTest, ObjectDeactivatedDuringDeliveryReceivesNothingMoreInThatStep) {
    auto& bullet = Body<SphereCollider>("Bullet", {0, 0, 0}, true);
    // The deactivating probe comes before the recording one on the same object, so the second
    // would hear the contact if delivery did not check the object again between components.
    ContactProbe& first = Probe(bullet);
    first.deactivateOnContact = true;
    ContactProbe& second = Probe(bullet);
    // Two targets overlap the bullet in the same step.
    auto& t1 = Body<SphereCollider>("T1", {0.5f, 0, 0}, false);
    auto& t2 = Body<SphereCollider>("T2", {-0.5f, 0, 0}, false);
    ContactProbe& p1 = Probe(t1);
    ContactProbe& p2 = Probe(t2);
    Steps(1);
    // Both targets overlap the bullet in this step, but the first contact switches it off, so the
    // second pair never reaches it.
    EXPECT_EQ(first.triggers.size(), 1u);
    EXPECT_TRUE(second.triggers.empty()) << "later components of the deactivated object";
    EXPECT_LE(p1.triggers.size() + p2.triggers.size(), 1u)
        << "only the pair delivered before the deactivation may have reached its partner";
    // Reactivated in place: a fresh overlap, reported again.
    bullet.gameObject().SetActive(true);
    // Cleared before the next step, or the first new contact would switch the bullet off again.
    first.deactivateOnContact = false;
    Steps(1);
    // One entry is left from before the deactivation and at least one of the two overlapping
    // targets must add another, so the total is 2 or more.
    EXPECT_GE(first.triggers.size(), 2u);
}

TEST_F(PhysicsComponentsTest, NoStepAndNoContactAtTimeScaleZero) {
    auto& a = Body<SphereCollider>("A", {0, 0, 0}, true);
    ContactProbe& pa = Probe(a);
    // Time stops before B exists, so the overlap is already there while no step can report it.
    // Once time runs again it must be reported once, with nothing queued up from the 20 frozen
    // frames.
    engine.time().timeScale = 0;
    Body<SphereCollider>("B", {0.2f, 0, 0}, true);
    Steps(20);
    EXPECT_TRUE(pa.triggers.empty());
    engine.time().timeScale = 1;
    Steps(2);
    EXPECT_EQ(pa.triggers.size(), 1u);
}

// One query against a collider of the chosen kind; a query point inside the shape is expected back
// unchanged.
struct ClosestCase {
    const char* name;
    int kind;  // 0 sphere, 1 box, 2 capsule
    Vector3 query;
    Vector3 expected;
};

TEST_F(PhysicsComponentsTest, ClosestPointForEveryColliderKind) {
    // Every collider sits at (10, 0, 0) with its centre offset 1 up.
    const ClosestCase cases[] = {
        {"sphere outside", 0, {10, 1, 5}, {10, 1, 1}},
        {"sphere inside", 0, {10, 1.5f, 0}, {10, 1.5f, 0}},
        {"box face", 1, {13, 1, 0}, {11, 1, 0}},
        {"box corner", 1, {13, 5, 4}, {11, 2, 1}},
        {"box inside", 1, {10.5f, 1, 0}, {10.5f, 1, 0}},
        {"capsule side", 2, {12, 1, 0}, {10.5f, 1, 0}},
        {"capsule cap", 2, {10, 10, 0}, {10, 3, 0}},
    };
    // The centre ends up at (10, 1, 0). The sphere of radius 1 answers z = 5 with z = 1. The box
    // spans 9 to 11, 0 to 2 and -1 to 1, so the corner query (13, 5, 4) clamps to (11, 2, 1). The
    // capsule is 0.5 wide at its side, giving x = 10.5, and its height of 4 puts the top at y = 3.
    for (const auto& c : cases) {
        SceneObject& o = engine.CreateObject(c.name);
        o.transform().SetPosition({10, 0, 0});
        Collider* f = nullptr;
        if (c.kind == 0) {
            auto& s = o.AddComponent<SphereCollider>();
            s.radius = 1;
            f = &s;
        } else if (c.kind == 1) {
            auto& b = o.AddComponent<BoxCollider>();
            b.size = {2, 2, 2};
            f = &b;
        } else {
            auto& k = o.AddComponent<CapsuleCollider>();
            k.radius = 0.5f;
            k.height = 4;  // caps end at 1 +- 2
            f = &k;
        }
        f->center = {0, 1, 0};  // fields set after AddComponent still shape the collider
        // Asked without a single tick, so the answer must come from the fields as they stand now
        // and not from a shape made in an earlier step.
        Vector3 p = f->ClosestPoint(c.query);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f) << c.name;
    }
}

// ---------------------------------------------------------------- navigation

class NavComponentsTest : public ::testing::Test {
protected:
    Engine::Engine engine;
    void SetUp() override {
        SceneObject& ground = engine.CreateObject("Ground");
        // The ground's shape and size are complete before the surface component is added, because
        // the mesh is expected to exist without any tick in between.
        auto& shape = ground.AddComponent<ShapeRenderer>();
        shape.shape = Shape::Plane;
        shape.size = {30, 0, 50};
        ground.AddComponent<NavMeshSurface>();
        ASSERT_TRUE(NavSystem::Of(engine).hasMesh());
    }
    // The position is set before the agent component is added, and the stopping distance before
    // the first Advance, so no agent starts walking with a default value.
    NavMeshAgent& Agent(Vector3 at, float stopping) {
        SceneObject& o = engine.CreateObject("Agent");
        o.transform().SetPosition(at);
        auto& a = o.AddComponent<NavMeshAgent>();
        a.stoppingDistance = stopping;
        return a;
    }
};

TEST_F(NavComponentsTest, AgentWalksToItsStoppingDistanceAndStays) {
    NavMeshAgent& a = Agent({0, 0, -15}, 2.0f);
    Vector3 goal{0, 0, 15};
    EXPECT_TRUE(a.SetDestination(goal));
    // The goal is 30 away and the agent must come within 2.2 of it, so it has to average nearly
    // 1.9 units per second, including starting and braking.
    engine.Advance(15.0f);
    float d = Vector3::Distance(a.transform().position(), goal);
    EXPECT_LE(d, 2.2f);
    EXPECT_GE(d, 1.5f) << "it stops short of the goal, at its stopping distance";
    // Being near the goal is not enough: the agent must have come to rest, and the two further
    // seconds below check that it neither drifts nor creeps closer.
    EXPECT_LT(a.velocity().Magnitude(), 0.2f);
    Vector3 before = a.transform().position();
    engine.Advance(2.0f);
    EXPECT_LT(Vector3::Distance(before, a.transform().position()), 0.05f);
}

TEST_F(NavComponentsTest, NothingMovesAtTimeScaleZeroAndStoppedAgentsHold) {
    // Two agents walk side by side, 5 apart. When b is stopped, a keeps going and shows that time
    // and navigation are running, so b's rest is due to Stop.
    NavMeshAgent& a = Agent({0, 0, -15}, 0);
    NavMeshAgent& b = Agent({5, 0, -15}, 0);
    a.SetDestination({0, 0, 15});
    b.SetDestination({5, 0, 15});
    engine.Advance(0.5f);
    Vector3 pa = a.transform().position();
    engine.time().timeScale = 0;
    engine.Advance(3.0f);
    // Compared exactly and not within a tolerance, since a frozen agent must not move at all.
    EXPECT_EQ(a.transform().position(), pa);
    engine.time().timeScale = 1;
    b.Stop();
    Vector3 pb = b.transform().position();
    engine.Advance(1.0f);
    EXPECT_GT(Vector3::Distance(a.transform().position(), pa), 2.0f) << "a walks on";
    // Agent b was walking when it was stopped, so a little travel is allowed.
    EXPECT_LT(Vector3::Distance(b.transform().position(), pb), 0.3f) << "b holds while stopped";
    b.Resume();
    engine.Advance(1.0f);
    // No new destination is given after Stop, so Resume must carry on towards the old one. The
    // distance is still measured from where b was stopped.
    EXPECT_GT(Vector3::Distance(b.transform().position(), pb), 1.0f);
}

// ---------------------------------------------------------------- animator

struct Hits : Component {
    int hits = 0;
    // Clip events name their target as text, "Hit", and the operation list below is what makes
    // this method reachable by that name.
    void Hit() { ++hits; }
    KV_OPERATIONS(Hits, KV_OP(Hits, Hit))
};

TEST(AnimatorTest, TriggerEntersALoopingClipWhoseEventRepeatsInGameTime) {
    Engine::Engine engine;
    auto walk = std::make_shared<AnimationClip>(AnimationClip{"Walk", 1.0f, true, {}});
    auto attack =
        std::make_shared<AnimationClip>(AnimationClip{"Attack", 1.0f, true, {{0.5f, "Hit"}}});
    auto c = std::make_shared<AnimatorController>();
    c->states = {{"Walk", walk, ""}, {"Attack", attack, ""}};
    // A transition holds the source state, the target state and the trigger. The empty source lets
    // it fire from whatever state is playing, here Walk.
    c->transitions = {{"", "Attack", "MeleeAttack"}};
    SceneObject& o = engine.CreateObject("Enemy");
    auto& anim = o.AddComponent<Animator>();
    anim.controller = c;
    auto& hits = o.AddComponent<Hits>();
    // Two laps of Walk with the trigger unset must neither change the state nor call Hit.
    engine.Advance(2.0f, 0.05f);
    EXPECT_EQ(anim.currentState(), "Walk");
    EXPECT_EQ(hits.hits, 0);
    anim.SetTrigger("MeleeAttack");
    // Steps of 0.05 s allow stops on both sides of the event at 0.5 s: after 0.4 s it has not
    // fired, after 0.6 s it has fired once. At 2.6 s the laps have added events at 1.5 s and 2.5
    // s, which makes 3.
    engine.Advance(0.4f, 0.05f);
    EXPECT_EQ(anim.currentState(), "Attack");
    EXPECT_EQ(hits.hits, 0);
    engine.Advance(0.2f, 0.05f);
    EXPECT_EQ(hits.hits, 1);
    engine.Advance(2.0f, 0.05f);
    EXPECT_EQ(hits.hits, 3) << "one event per lap";
    engine.time().timeScale = 0;
    engine.Advance(3.0f, 0.05f);
    EXPECT_EQ(hits.hits, 3);
    engine.time().timeScale = 1;
    // Time runs again here, so only the disabled component can be holding the clip back.
    anim.SetEnabled(false);
    engine.Advance(3.0f, 0.05f);
    EXPECT_EQ(hits.hits, 3) << "a disabled animator plays nothing";
}

TEST(AnimatorTest, NonLoopingClipEndsInItsNextState) {
    Engine::Engine engine;
    // The event sits exactly on the clip's end at 0.5 s, so it must be delivered before the
    // animator leaves for the next state, and must not be lost to the change.
    auto once =
        std::make_shared<AnimationClip>(AnimationClip{"Once", 0.5f, false, {{0.5f, "Hit"}}});
    auto idle = std::make_shared<AnimationClip>(AnimationClip{"Idle", 1.0f, true, {}});
    auto c = std::make_shared<AnimatorController>();
    // The third field names the state that follows when a clip ends: Once goes back to Idle, while
    // the looping Idle names none.
    c->states = {{"Idle", idle, ""}, {"Once", once, "Idle"}};
    c->transitions = {{"Idle", "Once", "Go"}};
    SceneObject& o = engine.CreateObject("O");
    auto& anim = o.AddComponent<Animator>();
    anim.controller = c;
    auto& hits = o.AddComponent<Hits>();
    anim.SetTrigger("Go");
    engine.Advance(1.0f, 0.05f);
    EXPECT_EQ(hits.hits, 1);
    EXPECT_EQ(anim.currentState(), "Idle");
    // The trigger is used up by the transition. If it stayed set, the return to Idle would start
    // Once again and the hit count would pass 1.
    EXPECT_FALSE(anim.IsTriggerSet("Go"));
}

}  // namespace
