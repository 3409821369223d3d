#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "scenes/game_layers.h"

using namespace Engine;

namespace {

// What one collider was told, flattened for comparison.
struct Seen {
    ContactKind kind;
    std::uint64_t self;
    std::uint64_t other;
    std::string otherTag;
    bool operator==(const Seen&) const = default;
};

class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorld world;
    std::vector<Seen> seen;

    ColliderHandle Sphere(std::uint64_t id, Vector3 pos, float r, bool trigger,
                          std::string tag = "Untagged") {
        ColliderDesc d;
        d.userId = id;
        d.isTrigger = trigger;
        d.tag = std::move(tag);
        d.position = pos;
        return world.AddSphere({}, r, d);
    }
    void StepAndRecord() {
        seen.clear();
        world.Step();
        world.DeliverEvents([&](const Contact& c) {
            seen.push_back({c.kind, c.selfId, c.otherId, std::string(c.otherTag)});
        });
    }
};

TEST_F(PhysicsWorldTest, TriggerEnterOncePerOverlapAndAgainAfterSeparating) {
    ColliderHandle bullet = Sphere(1, {-5, 0, 0}, 0.25f, true, "Projectile");
    Sphere(2, {0, 0, 0}, 1.0f, false, "Enemy");

    StepAndRecord();
    EXPECT_TRUE(seen.empty()) << "far apart";

    world.SetPose(bullet, {-0.9f, 0, 0}, {});
    StepAndRecord();
    EXPECT_EQ(seen, (std::vector<Seen>{{ContactKind::TriggerEnter, 1, 2, "Enemy"},
                                       {ContactKind::TriggerEnter, 2, 1, "Projectile"}}));

    for (float x : {-0.8f, -0.5f, 0.0f}) {  // staying inside reports nothing more
        world.SetPose(bullet, {x, 0, 0}, {});
        StepAndRecord();
        EXPECT_TRUE(seen.empty()) << "x = " << x;
    }

    world.SetPose(bullet, {5, 0, 0}, {});
    StepAndRecord();
    EXPECT_EQ(seen, (std::vector<Seen>{{ContactKind::TriggerExit, 1, 2, "Enemy"},
                                       {ContactKind::TriggerExit, 2, 1, "Projectile"}}));

    world.SetPose(bullet, {0.5f, 0, 0}, {});
    StepAndRecord();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, ContactKind::TriggerEnter);
}

TEST_F(PhysicsWorldTest, CollisionEnterCarriesContactPointsSeenFromEachSide) {
    ColliderDesc shield;
    shield.userId = 10;
    shield.tag = "Player";
    ColliderHandle s = world.AddSphere({}, 2.0f, shield);
    ColliderDesc shot;
    shot.userId = 11;
    shot.tag = "EnemyProjectile";
    shot.position = {2.1f, 0, 0};  // reaches 0.1 into the shield on +x
    (void)world.AddBox({}, {0.4f, 0.4f, 0.4f}, shot);

    world.Step();
    ASSERT_EQ(world.Events().size(), 1u);
    EXPECT_EQ(world.Events()[0].kind, ContactKind::CollisionEnter);

    std::vector<Contact> got;
    std::vector<ContactPoint> points;
    world.DeliverEvents([&](const Contact& c) {
        got.push_back(c);
        ASSERT_FALSE(c.points.empty());
        points.push_back(c.points[0]);
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].self, s);
    EXPECT_EQ(got[0].otherTag, "EnemyProjectile");
    // From the shield: the point sits on its +x surface, the normal points from the shot to it.
    EXPECT_NEAR(points[0].point.x, 1.95f, 0.06f);
    EXPECT_NEAR(points[0].point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(points[0].normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(points[0].separation, -0.1f, 0.02f);
    // From the shot: same point, opposite normal.
    EXPECT_EQ(got[1].otherTag, "Player");
    EXPECT_NEAR(points[1].point.x, points[0].point.x, 1e-5f);
    EXPECT_NEAR(points[1].normal.x, 1.0f, 1e-3f);

    world.Step();
    EXPECT_TRUE(world.Events().empty()) << "a lasting collision reports no second enter";
}

TEST_F(PhysicsWorldTest, TwoTriggersAndATriggerWithASolidBothReportTriggerContacts) {
    Sphere(1, {0, 0, 0}, 1, true);
    Sphere(2, {0.5f, 0, 0}, 1, true);
    Sphere(3, {-0.5f, 0, 0}, 1, false);
    StepAndRecord();
    ASSERT_EQ(world.Events().size(), 3u);
    for (const ContactEvent& e : world.Events())
        EXPECT_EQ(e.kind, ContactKind::TriggerEnter) << e.a.index << "-" << e.b.index;
}

TEST_F(PhysicsWorldTest, ColliderDisabledInAnEarlierCallbackReceivesNothingMore) {
    // One bullet touching two enemies in the same step: the first contact returns the bullet to
    // its pool (disables it), so the second enemy must not be hit by it.
    ColliderHandle bullet = Sphere(1, {0, 0, 0}, 0.3f, true, "Projectile");
    Sphere(2, {0.5f, 0, 0}, 0.3f, false, "Enemy");
    Sphere(3, {-0.5f, 0, 0}, 0.3f, false, "Enemy");
    world.Step();
    ASSERT_EQ(world.Events().size(), 2u);

    std::vector<Seen> delivered;
    world.DeliverEvents([&](const Contact& c) {
        delivered.push_back({c.kind, c.selfId, c.otherId, std::string(c.otherTag)});
        if (c.self == bullet) world.SetEnabled(bullet, false);
    });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].self, 1u);

    // Returned to the pool and handed out again within the same delivery: still silent for the
    // rest of it.
    world.Step();  // nothing new: the bullet is disabled
    world.SetEnabled(bullet, true);
    world.Step();  // two fresh enters
    ASSERT_EQ(world.Events().size(), 2u);
    delivered.clear();
    world.DeliverEvents([&](const Contact& c) {
        delivered.push_back({c.kind, c.selfId, c.otherId, std::string(c.otherTag)});
        if (c.self == bullet) {
            world.SetEnabled(bullet, false);
            world.SetEnabled(bullet, true);
        }
    });
    ASSERT_EQ(delivered.size(), 1u);
    world.SetEnabled(bullet, false);

    // Next step: a disabled collider reports nothing, not even an exit.
    StepAndRecord();
    EXPECT_TRUE(seen.empty());

    // Re-enabled from the pool over the same enemies: fresh enters.
    world.SetEnabled(bullet, true);
    StepAndRecord();
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(PhysicsWorldTest, RemovedColliderIsSkippedAndItsHandleGoesStale) {
    ColliderHandle a = Sphere(1, {0, 0, 0}, 1, true);
    ColliderHandle b = Sphere(2, {0.5f, 0, 0}, 1, false);
    world.Step();
    int calls = 0;
    world.DeliverEvents([&](const Contact&) {
        ++calls;
        world.Remove(b);  // removing during delivery is allowed
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(world.Contains(b));
    world.Remove(b);                 // stale: no-op
    world.Remove(ColliderHandle{});  // empty: no-op
    EXPECT_THROW(world.SetPose(b, {}, {}), std::invalid_argument);

    ColliderHandle c = Sphere(3, {0.5f, 0, 0}, 1, false);
    EXPECT_EQ(c.index, b.index) << "slot reused";
    EXPECT_FALSE(world.Contains(b)) << "old handle must not name the new collider";
    StepAndRecord();
    EXPECT_EQ(seen.size(), 2u) << "the new collider's overlap is a fresh enter";
    EXPECT_TRUE(world.Contains(a));
}

TEST_F(PhysicsWorldTest, ColliderAddedDisabledReportsNothingUntilEnabled) {
    ColliderDesc d;
    d.enabled = false;
    ColliderHandle h = world.AddSphere({}, 1, d);
    Sphere(2, {0.5f, 0, 0}, 1, true);
    StepAndRecord();
    EXPECT_TRUE(seen.empty());
    world.SetEnabled(h, true);
    StepAndRecord();
    EXPECT_EQ(seen.size(), 2u);
    // Disabled and enabled again between two steps, over the same partner: a fresh enter, and
    // no exit for the overlap it dropped.
    world.SetEnabled(h, false);
    world.SetEnabled(h, true);
    StepAndRecord();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, ContactKind::TriggerEnter);
}

TEST_F(PhysicsWorldTest, PoseRotationAndCentreOffsetPlaceTheShape) {
    // A long thin box rotated 90° about Y reaches along Z instead of X.
    ColliderDesc d;
    d.rotation = Quaternion::AngleAxis(90, Vector3::up());
    (void)world.AddBox({}, {6, 0.5f, 0.5f}, d);
    ColliderHandle probe = Sphere(2, {0, 0, 2.5f}, 0.2f, true);
    StepAndRecord();
    EXPECT_EQ(seen.size(), 2u);

    world.SetPose(probe, {2.5f, 0, 0}, {});
    StepAndRecord();
    EXPECT_EQ(seen.size(), 2u) << "exit";
    EXPECT_EQ(seen[0].kind, ContactKind::TriggerExit);

    // A sphere whose centre is offset 3 along the object's local X, object turned to face -X.
    ColliderDesc o;
    o.position = {10, 0, 0};
    o.rotation = Quaternion::AngleAxis(180, Vector3::up());
    (void)world.AddSphere({3, 0, 0}, 0.5f, o);  // world centre (7, 0, 0)
    world.SetPose(probe, {7.4f, 0, 0}, {});
    StepAndRecord();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PhysicsWorldTest, ManyFarApartCollidersStepWithoutContacts) {
    // 2,000 colliders on a 10-unit grid: the broadphase finds no pair, so nothing is reported.
    for (int i = 0; i < 2000; ++i)
        Sphere(static_cast<std::uint64_t>(i),
               {static_cast<float>(i % 50) * 10, 0, static_cast<float>(i / 50) * 10}, 0.5f,
               i % 2 == 0);
    EXPECT_EQ(world.ColliderCount(), 2000u);
    for (int s = 0; s < 20; ++s) {
        world.Step();
        ASSERT_TRUE(world.Events().empty());
    }
    // One pair brought together is found among them.
    Sphere(9999, {0.6f, 0, 0}, 0.5f, true);
    world.Step();
    EXPECT_EQ(world.Events().size(), 1u);
}

TEST_F(PhysicsWorldTest, InvalidSizesAreRefused) {
    ColliderDesc d;
    EXPECT_THROW((void)world.AddSphere({}, 0, d), std::invalid_argument);
    EXPECT_THROW((void)world.AddBox({}, {1, -1, 1}, d), std::invalid_argument);
    for (Vector3 flat : {Vector3{0, 1, 1}, Vector3{1, 0, 1}, Vector3{1, 1, 0}})
        EXPECT_THROW((void)world.AddBox({}, flat, d), std::invalid_argument);
    EXPECT_THROW((void)world.AddCapsule({}, -1, 2, d), std::invalid_argument);
    EXPECT_THROW((void)world.AddCapsule({}, 0, 2, d), std::invalid_argument);
    EXPECT_EQ(world.ColliderCount(), 0u);
}

// Layers and masks: a pair is considered only when each side's mask holds the other's layer,
// also after a collider was disabled and enabled again (it re-enters the broad phase).
struct LayerCase {
    const char* name;
    std::uint8_t layerA;
    std::uint32_t maskA;
    std::uint8_t layerB;
    std::uint32_t maskB;
    bool meet;
    friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
};

class LayerFilterTest : public PhysicsWorldTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerFilterTest, PairsOnlyWhereBothMasksAgree) {
    const LayerCase& c = GetParam();
    ColliderDesc a, b;
    a.isTrigger = true;
    a.layer = c.layerA;
    a.layerMask = c.maskA;
    a.userId = 1;
    b.layer = c.layerB;
    b.layerMask = c.maskB;
    b.userId = 2;
    b.position = {0.5f, 0, 0};
    (void)world.AddSphere({}, 1, a);
    ColliderHandle hb = world.AddSphere({}, 1, b);
    const std::size_t expected = c.meet ? 2u : 0u;
    StepAndRecord();
    EXPECT_EQ(seen.size(), expected) << c.name;
    world.SetEnabled(hb, false);
    StepAndRecord();
    world.SetEnabled(hb, true);
    StepAndRecord();
    EXPECT_EQ(seen.size(), expected) << c.name << ", enabled again";
}

constexpr std::uint32_t kAll = ~0u;
INSTANTIATE_TEST_SUITE_P(
    Layers, LayerFilterTest,
    ::testing::Values(LayerCase{"defaults", 0, kAll, 0, kAll, true},
                      LayerCase{"same layer, both masks without it", 8, ~(1u << 8), 8, ~(1u << 8),
                                false},
                      LayerCase{"different layers, both masks without the own", 8, ~(1u << 8), 9,
                                ~(1u << 9), true},
                      LayerCase{"only one side refuses", 8, ~(1u << 9), 9, kAll, false},
                      LayerCase{"only the other side refuses", 8, kAll, 9, ~(1u << 8), false},
                      LayerCase{"top layer", 31, 1u << 31, 31, 1u << 31, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The game scene's layers: every pair that a component on one side reacts to still meets
// (tower bullets with enemies and pickups, enemy bullets with the shield and the player,
// layer-0 objects such as the player with everything); the rest never pair.
namespace L = GameLayers;
INSTANTIATE_TEST_SUITE_P(
    GameScene, LayerFilterTest,
    ::testing::Values(
        LayerCase{"enemy, enemy", L::kEnemy, L::kEnemyMask, L::kEnemy, L::kEnemyMask, false},
        LayerCase{"enemy, tower bullet", L::kEnemy, L::kEnemyMask, L::kTowerBullet,
                  L::kTowerBulletMask, true},
        LayerCase{"enemy, player", L::kEnemy, L::kEnemyMask, 0, kAll, true},
        LayerCase{"enemy, shield", L::kEnemy, L::kEnemyMask, L::kShield, L::kShieldMask, false},
        LayerCase{"enemy, enemy bullet", L::kEnemy, L::kEnemyMask, L::kEnemyBullet,
                  L::kEnemyBulletMask, false},
        LayerCase{"enemy, pickup", L::kEnemy, L::kEnemyMask, L::kPickup, L::kPickupMask, false},
        LayerCase{"tower bullet, tower bullet", L::kTowerBullet, L::kTowerBulletMask,
                  L::kTowerBullet, L::kTowerBulletMask, false},
        LayerCase{"tower bullet, pickup", L::kTowerBullet, L::kTowerBulletMask, L::kPickup,
                  L::kPickupMask, true},
        LayerCase{"tower bullet, shield", L::kTowerBullet, L::kTowerBulletMask, L::kShield,
                  L::kShieldMask, false},
        LayerCase{"tower bullet, player", L::kTowerBullet, L::kTowerBulletMask, 0, kAll, true},
        LayerCase{"enemy bullet, shield", L::kEnemyBullet, L::kEnemyBulletMask, L::kShield,
                  L::kShieldMask, true},
        LayerCase{"enemy bullet, player", L::kEnemyBullet, L::kEnemyBulletMask, 0, kAll, true},
        LayerCase{"enemy bullet, enemy bullet", L::kEnemyBullet, L::kEnemyBulletMask,
                  L::kEnemyBullet, L::kEnemyBulletMask, false},
        LayerCase{"pickup, player", L::kPickup, L::kPickupMask, 0, kAll, true},
        LayerCase{"shield, player", L::kShield, L::kShieldMask, 0, kAll, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A collider that listens to a tag meets the colliders that carry it whatever the layers say;
// a change of tag or of listened tags takes effect at the next step, with an exit for a pair
// it ends and no second enter for a pair that goes on touching.
TEST_F(PhysicsWorldTest, ListenedTagsPairWhatTheLayersKeepApart) {
    // Forty tags listened to in all, so the later ones share the last bit.
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("T" + std::to_string(i));
    std::vector<std::string_view> views(many.begin(), many.end());
    const std::string_view enemy[] = {"Enemy"};
    ColliderDesc a, b, c;
    a.isTrigger = true;
    a.layer = 8;
    a.layerMask = 0;  // meets no layer
    a.userId = 1;
    a.tag = "Listener";
    b.layer = 9;
    b.layerMask = 0;
    b.userId = 2;
    b.tag = "Enemy";
    c = b;
    c.userId = 3;
    c.tag = "Untagged";
    c.position = {-0.5f, 0, 0};
    b.position = {0.5f, 0, 0};
    ColliderHandle ha = world.AddSphere({}, 1, a);
    ColliderHandle hb = world.AddSphere({}, 1, b);
    (void)world.AddSphere({}, 1, c);
    StepAndRecord();
    EXPECT_TRUE(seen.empty()) << "the layers keep them apart";

    world.SetListenedTags(ha, enemy);
    StepAndRecord();
    EXPECT_EQ(seen, (std::vector<Seen>{{ContactKind::TriggerEnter, 1, 2, "Enemy"},
                                       {ContactKind::TriggerEnter, 2, 1, "Listener"}}));
    const std::string_view more[] = {"Enemy", "Other"};
    world.SetListenedTags(ha, more);
    StepAndRecord();
    EXPECT_TRUE(seen.empty()) << "still allowed, still touching: no second enter";

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Seen> expected;
    } steps[] = {
        {"the partner's tag changes",
         [&] { world.SetTag(hb, "Friend"); },
         {{ContactKind::TriggerExit, 1, 2, "Friend"},
          {ContactKind::TriggerExit, 2, 1, "Listener"}}},
        {"and back",
         [&] { world.SetTag(hb, "Enemy"); },
         {{ContactKind::TriggerEnter, 1, 2, "Enemy"},
          {ContactKind::TriggerEnter, 2, 1, "Listener"}}},
        {"the listener stops listening",
         [&] { world.SetListenedTags(ha, {}); },
         {{ContactKind::TriggerExit, 1, 2, "Enemy"}, {ContactKind::TriggerExit, 2, 1, "Listener"}}},
        {"it listens to forty tags", [&] { world.SetListenedTags(ha, views); }, {}},
        {"a tag past the thirty-first is met",
         [&] {
             world.SetTag(hb, "T39");
             world.SetTag(hb, "T35");  // shares the last bit with T39
         },
         {{ContactKind::TriggerEnter, 1, 2, "T35"}, {ContactKind::TriggerEnter, 2, 1, "Listener"}}},
        {"as is an early one, while disabled and enabled again",
         [&] {
             world.SetEnabled(hb, false);
             world.SetTag(hb, "T0");
             world.SetEnabled(hb, true);
         },
         {{ContactKind::TriggerEnter, 1, 2, "T0"}, {ContactKind::TriggerEnter, 2, 1, "Listener"}}},
    };
    for (const Step& st : steps) {
        st.change();
        StepAndRecord();
        EXPECT_EQ(seen, st.expected) << st.what;
    }
    // A tag nobody listens to is never met, also when it comes after forty listened ones.
    ColliderDesc z = c;
    z.userId = 4;
    z.tag = "Z";
    z.position = {};
    (void)world.AddSphere({}, 1, z);
    StepAndRecord();
    EXPECT_TRUE(seen.empty());
}

// Listening does not depend on the layer either side is on: layer 0 and the top layer too.
TEST_F(PhysicsWorldTest, ListenersOnEveryLayerMeetTheirTags) {
    const std::string_view enemy[] = {"Enemy"};
    const struct {
        std::uint8_t listener, partner;
    } cases[] = {{0, 0}, {0, 9}, {8, 0}, {31, 5}, {5, 31}};
    float x = 0;
    for (const auto& c : cases) {
        ColliderDesc l, p;
        l.isTrigger = true;
        l.layer = c.listener;
        l.layerMask = 0;
        l.listensTo = enemy;
        l.userId = 1;
        l.position = {x, 0, 0};
        p.layer = c.partner;
        p.layerMask = 0;
        p.tag = "Enemy";
        p.userId = 2;
        p.position = {x + 0.5f, 0, 0};
        ColliderHandle hl = world.AddSphere({}, 1, l);
        ColliderHandle hp = world.AddSphere({}, 1, p);
        StepAndRecord();
        EXPECT_EQ(seen.size(), 2u) << int{c.listener} << " listening to " << int{c.partner};
        world.Remove(hl);
        world.Remove(hp);
        x += 10;
    }
}

TEST_F(PhysicsWorldTest, LayerOutOfRangeIsRefused) {
    ColliderDesc d;
    d.layer = 32;
    EXPECT_THROW((void)world.AddSphere({}, 1, d), std::invalid_argument);
    EXPECT_EQ(world.ColliderCount(), 0u);
}

TEST_F(PhysicsWorldTest, StepDuringDeliveryIsAContractError) {
    Sphere(1, {}, 1, true);
    Sphere(2, {0.5f, 0, 0}, 1, true);
    world.Step();
    bool threw = false;
    world.DeliverEvents([&](const Contact&) {
        try {
            world.Step();
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
}

// A bullet flying straight through the middle of each shape kind: the reported overlap state
// must follow the geometry step by step (enter on the first touching step, exit on the first
// clear one), also after the centres have met and Bullet's contact normal degenerated.
TEST_F(PhysicsWorldTest, OverlapStateFollowsTheGeometryThroughTheMiddle) {
    ColliderDesc solid;
    solid.position = {3, 0, 0};
    const ColliderHandle shapes[] = {world.AddCapsule({0, 1, 0}, 0.5f, 2, solid),
                                     world.AddSphere({0, 1, 20}, 0.7f, solid),
                                     world.AddBox({0, 1, 40}, {1, 1, 1.3f}, solid)};
    ColliderHandle bullet = Sphere(99, {}, 0.2f, true);
    for (int pass = 0; pass < 2; ++pass) {
        bool inside[3] = {false, false, false};
        // Quarter steps: the bullet's centre lands exactly on each shape's centre on the way.
        for (int k = 0; k <= 240; ++k) {
            const Vector3 p{3, 1.0f, -4.0f + 0.25f * static_cast<float>(k)};
            world.SetPose(bullet, p, {});
            world.Step();
            for (const ContactEvent& e : world.Events()) {
                ASSERT_EQ(e.b, bullet);
                const int s = static_cast<int>(e.a.index) - 1;
                ASSERT_NE(inside[s], e.kind == ContactKind::TriggerEnter)
                    << "double enter or exit, shape " << s << " step " << k;
                inside[s] = e.kind == ContactKind::TriggerEnter;
            }
            for (int s = 0; s < 3; ++s) {
                const Vector3 q = world.ClosestPoint(shapes[s], p);
                const bool touching = Vector3::Distance(p, q) <= 0.2f;
                ASSERT_EQ(inside[s], touching)
                    << "shape " << s << " step " << k << " pass " << pass;
            }
        }
        world.SetPose(bullet, {}, {});
        world.Step();
    }
}

// ---- ClosestPoint -----------------------------------------------------------------------------

struct ClosestCase {
    const char* name;
    ColliderShape shape;
    Vector3 center;    // shape offset in the object's frame
    Vector3 dims;      // sphere: (r); box: size; capsule: (r, height)
    float yawDegrees;  // object rotation about Y
    Vector3 position;  // object position
    Vector3 query;
    Vector3 expected;
};

class ClosestPointTest : public ::testing::TestWithParam<ClosestCase> {};

TEST_P(ClosestPointTest, MatchesGeometry) {
    const ClosestCase& c = GetParam();
    PhysicsWorld world;
    ColliderDesc d;
    d.position = c.position;
    d.rotation = Quaternion::AngleAxis(c.yawDegrees, Vector3::up());
    ColliderHandle h;
    switch (c.shape) {
        case ColliderShape::Sphere:
            h = world.AddSphere(c.center, c.dims.x, d);
            break;
        case ColliderShape::Box:
            h = world.AddBox(c.center, c.dims, d);
            break;
        case ColliderShape::Capsule:
            h = world.AddCapsule(c.center, c.dims.x, c.dims.y, d);
            break;
    }
    Vector3 p = world.ClosestPoint(h, c.query);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ClosestPointTest,
    ::testing::Values(
        ClosestCase{"SphereOutside",
                    ColliderShape::Sphere,
                    {},
                    {2, 0, 0},
                    0,
                    {1, 0, 0},
                    {11, 0, 0},
                    {3, 0, 0}},
        ClosestCase{"SphereInsideIsThePosition",
                    ColliderShape::Sphere,
                    {},
                    {2, 0, 0},
                    0,
                    {1, 0, 0},
                    {1.5f, 0.5f, 0},
                    {1.5f, 0.5f, 0}},
        ClosestCase{"SphereWithOffsetCentre",
                    ColliderShape::Sphere,
                    {0, 1, 0},
                    {1, 0, 0},
                    0,
                    {0, 0, 0},
                    {0, 5, 0},
                    {0, 2, 0}},
        ClosestCase{
            "BoxOutsideFace", ColliderShape::Box, {}, {2, 2, 2}, 0, {}, {5, 0.5f, 0}, {1, 0.5f, 0}},
        ClosestCase{
            "BoxOutsideCorner", ColliderShape::Box, {}, {2, 2, 2}, 0, {}, {5, 5, -5}, {1, 1, -1}},
        ClosestCase{"BoxInsideIsThePosition",
                    ColliderShape::Box,
                    {},
                    {2, 2, 2},
                    0,
                    {},
                    {0.3f, -0.2f, 0.9f},
                    {0.3f, -0.2f, 0.9f}},
        // Box 4 long in X, turned 90° about Y: it now reaches along world Z.
        ClosestCase{"RotatedBoxLongSideAlongZ",
                    ColliderShape::Box,
                    {},
                    {4, 1, 1},
                    90,
                    {},
                    {0, 0, 10},
                    {0, 0, 2}},
        ClosestCase{"RotatedBoxShortSideAlongX",
                    ColliderShape::Box,
                    {},
                    {4, 1, 1},
                    90,
                    {},
                    {10, 0, 0},
                    {0.5f, 0, 0}},
        ClosestCase{"RotatedBoxAtAnOffset",
                    ColliderShape::Box,
                    {},
                    {2, 2, 2},
                    45,
                    {10, 0, 0},
                    {20, 0, 0},
                    {10 + 1.41421356f, 0, 0}},
        ClosestCase{"CapsuleSide",
                    ColliderShape::Capsule,
                    {},
                    {0.5f, 2, 0},
                    0,
                    {},
                    {3, 0.2f, 0},
                    {0.5f, 0.2f, 0}},
        ClosestCase{
            "CapsuleTopCap", ColliderShape::Capsule, {}, {0.5f, 2, 0}, 0, {}, {0, 5, 0}, {0, 1, 0}},
        ClosestCase{"CapsuleInsideIsThePosition",
                    ColliderShape::Capsule,
                    {},
                    {0.5f, 2, 0},
                    0,
                    {},
                    {0.1f, 0.8f, 0.1f},
                    {0.1f, 0.8f, 0.1f}},
        ClosestCase{"CapsuleShorterThanItsCapsIsASphere",
                    ColliderShape::Capsule,
                    {},
                    {1, 1, 0},
                    0,
                    {},
                    {0, 4, 0},
                    {0, 1, 0}},
        ClosestCase{"CapsuleMoved",
                    ColliderShape::Capsule,
                    {0, 1, 0},
                    {0.5f, 2, 0},
                    30,
                    {5, 0, 5},
                    {5, 0.75f, 9},
                    {5, 0.75f, 5.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClosestPoint, FollowsPoseChangesAndRefusesStaleHandles) {
    PhysicsWorld world;
    ColliderHandle h = world.AddSphere({}, 1, {});
    world.SetPose(h, {0, 0, 10}, {});
    Vector3 p = world.ClosestPoint(h, {0, 0, 0});
    EXPECT_NEAR(p.z, 9, 1e-5f);
    world.Remove(h);
    EXPECT_THROW((void)world.ClosestPoint(h, {}), std::invalid_argument);
}

}  // namespace
