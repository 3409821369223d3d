#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"
#include "engine/render/render.h"

using namespace Engine;

namespace {

constexpr float kStep = 0.02f;

float FlatDistance(Vector3 a, Vector3 b) {
    return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

// A 40 × 40 ground with, optionally, a wall 2 wide and 16 long across the middle (x = 0).
class NavTest : public ::testing::Test {
protected:
    NavMesh mesh;

    void Build(bool wall) {
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, 40, 40);
        if (wall) g.AddBox({0, 1, 0}, {2, 2, 16});
        NavMeshBuildResult r = mesh.Build(g);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_GT(r.polygons, 0);
    }
    // Steps until `done` or `seconds` of game time have passed; returns the time taken.
    template <class Pred>
    float RunUntil(NavCrowd& crowd, float seconds, Pred done) {
        float t = 0;
        while (t < seconds && !done()) {
            crowd.Update(kStep);
            t += kStep;
        }
        return t;
    }
};

TEST_F(NavTest, BuildsFromGroundAndAnswersNearestPoints) {
    Build(false);
    auto onGround = mesh.NearestPoint({3, 1.5f, -4});
    ASSERT_TRUE(onGround.has_value());
    EXPECT_NEAR(onGround->x, 3, 1e-3f);
    EXPECT_NEAR(onGround->y, 0, 0.25f);
    EXPECT_NEAR(onGround->z, -4, 1e-3f);
    // The mesh keeps the agent radius off the ground's edge (x = 20).
    auto nearEdge = mesh.NearestPoint({19.9f, 0, 0});
    ASSERT_TRUE(nearEdge.has_value());
    EXPECT_LE(nearEdge->x, 19.6f);
    EXPECT_FALSE(mesh.NearestPoint({100, 0, 0}).has_value()) << "outside the search box";
}

TEST_F(NavTest, BadGeometryFailsAndKeepsThePreviousMesh) {
    Build(false);
    const int before = mesh.PolygonCount();
    std::vector<Vector3> v{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    EXPECT_FALSE(mesh.Build(v, std::vector<int>{}).ok);
    EXPECT_FALSE(mesh.Build(v, std::vector<int>{0, 1, 7}).ok) << "index out of range";
    EXPECT_FALSE(mesh.Build(v, std::vector<int>{0, 1}).ok) << "not whole triangles";
    // A triangle facing down is not walkable.
    EXPECT_FALSE(mesh.Build(v, std::vector<int>{0, 2, 1}).ok);
    // The vertex just past the end would make a good triangle: it must not be read.
    const std::vector<Vector3> wide{{-10, 0, -10}, {-10, 0, 10}, {0, 0, 0}, {10, 0, -10}};
    const std::span<const Vector3> firstThree(wide.data(), 3);
    EXPECT_FALSE(mesh.Build(firstThree, std::vector<int>{0, 1, 3}).ok) << "one past the last";
    EXPECT_FALSE(mesh.Build(v, std::vector<int>{0, -1, 2}).ok) << "negative index";
    for (const std::vector<Vector3>& line :
         {std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}},
          std::vector<Vector3>{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}},
          std::vector<Vector3>{{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}})
        EXPECT_FALSE(mesh.Build(line, std::vector<int>{0, 1, 2}).ok) << "no horizontal extent";

    NavMeshGeometry ground;
    ground.AddGround({0, 0, 0}, 10, 10);
    struct Bad {
        const char* why;
        float NavMeshSettings::*field;
        float value;
    };
    const Bad bad[] = {
        {"cell size zero", &NavMeshSettings::cellSize, 0},
        {"cell size not a number", &NavMeshSettings::cellSize, std::nanf("")},
        {"cell height zero", &NavMeshSettings::cellHeight, 0},
        {"cell height negative", &NavMeshSettings::cellHeight, -0.2f},
        {"agent height zero", &NavMeshSettings::agentHeight, 0},
        {"agent radius negative", &NavMeshSettings::agentRadius, -0.1f},
    };
    for (const Bad& b : bad) {
        NavMeshSettings s;
        s.*b.field = b.value;
        const NavMeshBuildResult r = mesh.Build(ground, s);
        EXPECT_FALSE(r.ok) << b.why;
        EXPECT_FALSE(r.error.empty()) << b.why;
        EXPECT_EQ(r.polygons, 0) << b.why;
    }
    EXPECT_TRUE(mesh.IsBuilt());
    EXPECT_EQ(mesh.PolygonCount(), before);
    EXPECT_EQ(mesh.Settings().agentRadius, NavMeshSettings{}.agentRadius);
}

// The ground spans its full sizes along X and Z, less the agent radius (and at most one cell
// more) at every edge; the mesh reports the settings it was built with.
TEST_F(NavTest, MeshCoversTheGroundLessTheAgentRadius) {
    struct Case {
        float radius, height;
    };
    for (const Case c : {Case{0, 2}, Case{0.5f, 0.8f}, Case{1.5f, 2}}) {
        NavMeshSettings s;
        s.agentRadius = c.radius;
        s.agentHeight = c.height;
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, 30, 50);  // the game's field
        NavMeshBuildResult r = mesh.Build(g, s);
        ASSERT_TRUE(r.ok) << c.radius << " " << c.height << ": " << r.error;
        EXPECT_EQ(mesh.Settings().agentRadius, c.radius);
        EXPECT_EQ(mesh.Settings().agentHeight, c.height);
        struct Edge {
            Vector3 out;  // unit vector across the edge
            float half;   // distance of the edge from the centre
        };
        for (const Edge e : {Edge{{1, 0, 0}, 15}, Edge{{-1, 0, 0}, 15}, Edge{{0, 0, 1}, 25},
                             Edge{{0, 0, -1}, 25}}) {
            auto inside = mesh.NearestPoint(e.out * (e.half - 0.05f));
            ASSERT_TRUE(inside.has_value()) << c.radius;
            const float along = inside->x * e.out.x + inside->z * e.out.z;
            EXPECT_LE(along, e.half - c.radius + 0.01f) << c.radius << " " << e.half;
            EXPECT_GE(along, e.half - c.radius - s.cellSize - 0.01f) << c.radius << " " << e.half;
            EXPECT_FALSE(mesh.NearestPoint(e.out * (e.half + 2.5f)).has_value())
                << c.radius << " " << e.half << ": beyond the ground";
        }
    }
}

// The mesh drops the places lower than the agent height: the ground under a box hanging 1.2
// above it is walkable for a short agent only.
TEST_F(NavTest, GroundUnderAnOverhangIsForAgentsThatFit) {
    struct Case {
        float agentHeight;
        bool walkable;
    };
    for (const Case c : {Case{2, false}, Case{0.8f, true}}) {
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, 40, 40);
        g.AddBox({0, 1.7f, 0}, {6, 1, 6});
        NavMeshSettings s;
        s.agentHeight = c.agentHeight;
        ASSERT_TRUE(mesh.Build(g, s).ok);
        EXPECT_EQ(mesh.NearestPoint({0, 0, 0}, {0.1f, 0.5f, 0.1f}).has_value(), c.walkable)
            << c.agentHeight;
        EXPECT_TRUE(mesh.NearestPoint({5, 0, 0}, {0.1f, 0.5f, 0.1f}).has_value()) << "beside it";
    }
}

// A step up to the climb height joins the ground on both sides of it; a higher one does not.
TEST_F(NavTest, LowStepsAreClimbedHighOnesAreNot) {
    struct Case {
        float rise;
        bool joined;
    };
    for (const Case c : {Case{0.3f, true}, Case{1.0f, false}}) {
        NavMeshGeometry g;
        g.AddGround({-10, 0, 0}, 20, 20);
        g.AddGround({10, c.rise, 0}, 20, 20);
        NavMesh m;
        ASSERT_TRUE(m.Build(g).ok);
        NavCrowd crowd(m);
        AgentHandle a = crowd.AddAgent({-10, 0, 0});
        const Vector3 goal{10, c.rise, 0};
        ASSERT_TRUE(crowd.SetDestination(a, goal));
        RunUntil(crowd, 15, [&] { return FlatDistance(crowd.Position(a), goal) < 0.1f; });
        EXPECT_EQ(FlatDistance(crowd.Position(a), goal) < 0.1f, c.joined) << c.rise;
    }
}

TEST_F(NavTest, CrowdNeedsABuiltMeshThatStaysPut) {
    NavMesh empty;
    EXPECT_THROW(NavCrowd crowd(empty), std::invalid_argument);

    Build(false);
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, 10, 10);
    {
        NavCrowd crowd(mesh);
        EXPECT_THROW((void)mesh.Build(g), std::logic_error) << "the crowd stands on this mesh";
        EXPECT_TRUE(crowd.AddAgent({0, 0, 0}));
    }
    EXPECT_TRUE(mesh.Build(g).ok) << "free to rebuild once the crowd is gone";
}

TEST_F(NavTest, AgentHaltsWithinItsStoppingDistanceAndKeepsItsPath) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentParams p;
    p.stoppingDistance = 2.0f;
    AgentHandle a = crowd.AddAgent({-10, 0, 0}, p);
    ASSERT_TRUE(a);
    const Vector3 goal{10, 0, 0};
    ASSERT_TRUE(crowd.SetDestination(a, goal));

    float t = RunUntil(crowd, 20, [&] {
        return crowd.HasPath(a) && crowd.RemainingDistance(a) <= 2.01f && !crowd.PathPending(a);
    });
    EXPECT_LT(t, 10.0f) << "20 units at 3.5 u/s";
    const Vector3 arrived = crowd.Position(a);
    const float d = FlatDistance(arrived, goal);
    EXPECT_LE(d, 2.01f);
    EXPECT_GE(d, 2.0f - p.speed * kStep - 0.05f)
        << "stops at the stopping distance, not at the goal";
    EXPECT_TRUE(crowd.HasPath(a));

    RunUntil(crowd, 1.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), arrived), 0, 1e-3f) << "stays put once arrived";
    EXPECT_NEAR(crowd.Velocity(a).Magnitude(), 0, 1e-3f);
}

TEST_F(NavTest, AgentWithoutStoppingDistanceReachesTheGoal) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({0, 0, -8});
    ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 8}));
    RunUntil(crowd, 15, [] { return false; });
    EXPECT_LT(FlatDistance(crowd.Position(a), {0, 0, 8}), 0.05f);
}

// Nothing inside a box is walkable, however tall: the ground nearest to a spot of its footprint,
// if any lies near, is off it by the agent radius (less a cell). Its top is walkable.
TEST_F(NavTest, NoGroundInsideABox) {
    struct Case {
        Vector3 size;
    };
    for (const Case c : {Case{{2, 2, 16}}, Case{{10, 2.4f, 10}}, Case{{10, 4, 10}}}) {
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, 40, 40);
        g.AddBox({0, c.size.y / 2, 0}, c.size);
        ASSERT_TRUE(mesh.Build(g).ok);
        const float hx = c.size.x / 2 + 0.25f, hz = c.size.z / 2 + 0.25f;  // + radius - cell
        for (float x = -hx; x <= hx; x += 0.5f)
            for (float z = -hz; z <= hz; z += 0.5f) {
                auto p = mesh.NearestPoint({x, 0, z}, {2, 0.5f, 2});  // the ground only
                if (!p) continue;
                EXPECT_TRUE(std::fabs(p->x) >= hx - 0.01f || std::fabs(p->z) >= hz - 0.01f)
                    << c.size.y << " high: " << x << "," << z << " -> " << p->x << "," << p->z;
            }
        auto top = mesh.NearestPoint({0, c.size.y, 0}, {0.1f, 0.5f, 0.1f});
        ASSERT_TRUE(top.has_value()) << c.size.y << " high";
        EXPECT_NEAR(top->y, c.size.y, 0.25f);
    }
}

TEST_F(NavTest, PathGoesAroundAnObstacle) {
    Build(true);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({-10, 0, 0});
    const Vector3 goal{10, 0, 0};
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    crowd.Update(kStep);
    EXPECT_GT(crowd.RemainingDistance(a), 24.0f) << "around the wall, not through it";
    bool enteredWall = false;
    RunUntil(crowd, 30, [&] {
        Vector3 p = crowd.Position(a);
        enteredWall |= std::fabs(p.x) < 1.0f && std::fabs(p.z) < 8.0f;
        return FlatDistance(p, goal) < 0.1f;
    });
    EXPECT_FALSE(enteredWall);
    EXPECT_LT(FlatDistance(crowd.Position(a), goal), 0.1f);
}

TEST_F(NavTest, StopHoldsTheAgentAndResumeCarriesOn) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({-10, 0, 5});
    const Vector3 goal{10, 0, 5};
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    RunUntil(crowd, 1.0f, [] { return false; });
    ASSERT_GT(crowd.Velocity(a).Magnitude(), 1.0f);

    crowd.Stop(a);
    EXPECT_TRUE(crowd.IsStopped(a));
    const Vector3 held = crowd.Position(a);
    RunUntil(crowd, 2.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), held), 0, 1e-4f);
    EXPECT_NEAR(crowd.Velocity(a).Magnitude(), 0, 1e-4f);
    EXPECT_TRUE(crowd.HasPath(a)) << "the destination is kept";
    EXPECT_NEAR(FlatDistance(crowd.Destination(a), goal), 0, 1e-3f);

    // Warped while stopped: it stays where it was put, still stopped, destination kept.
    ASSERT_TRUE(crowd.Warp(a, {-5, 0, -5}));
    RunUntil(crowd, 1.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), {-5, 0, -5}), 0, 1e-3f);
    EXPECT_TRUE(crowd.IsStopped(a));
    EXPECT_TRUE(crowd.HasPath(a));

    crowd.Resume(a);
    EXPECT_FALSE(crowd.IsStopped(a));
    crowd.Update(kStep);
    EXPECT_TRUE(crowd.HasPath(a)) << "resumed toward the kept destination";
    RunUntil(crowd, 15, [&] { return FlatDistance(crowd.Position(a), goal) < 0.1f; });
    EXPECT_LT(FlatDistance(crowd.Position(a), goal), 0.1f);
}

TEST_F(NavTest, WarpPlacesTheAgentAndItWalksOnFromThere) {
    Build(true);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({-10, 0, 0});
    const Vector3 goal{-10, 0, 12};
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    RunUntil(crowd, 1.0f, [] { return false; });

    // Behind the wall: the agent must now walk around it to reach the goal.
    ASSERT_TRUE(crowd.Warp(a, {10, 0, 0}));
    EXPECT_NEAR(FlatDistance(crowd.Position(a), {10, 0, 0}), 0, 1e-3f);
    EXPECT_NEAR(crowd.Velocity(a).Magnitude(), 0, 1e-4f);
    crowd.Update(kStep);
    EXPECT_GT(crowd.RemainingDistance(a), 20.0f);
    RunUntil(crowd, 20, [&] { return FlatDistance(crowd.Position(a), goal) < 0.1f; });
    EXPECT_LT(FlatDistance(crowd.Position(a), goal), 0.1f);
    EXPECT_FALSE(crowd.Warp(a, {500, 0, 0})) << "no mesh there";
}

// No destination: neither a warp nor a resume sends the agent anywhere.
TEST_F(NavTest, AgentWithoutDestinationStaysWhereWarped) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({0, 0, 0});
    ASSERT_TRUE(crowd.Warp(a, {5, 0, 5}));
    RunUntil(crowd, 2.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), {5, 0, 5}), 0, 1e-3f) << "after a warp";
    crowd.Stop(a);
    ASSERT_TRUE(crowd.Warp(a, {-5, 0, 5}));
    crowd.Resume(a);
    RunUntil(crowd, 2.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), {-5, 0, 5}), 0, 1e-3f) << "after a resume";
    EXPECT_FALSE(crowd.HasPath(a));
}

// An agent that has arrived and is then shoved off its spot walks back to within its
// stopping distance, and no nearer.
TEST_F(NavTest, ArrivedAgentPushedAwayHeadsBack) {
    Build(false);
    NavCrowd crowd(mesh);
    const Vector3 goal{0, 0, 0};
    AgentParams p;
    p.stoppingDistance = 1.0f;
    AgentHandle a = crowd.AddAgent({-5, 0, 0}, p);
    ASSERT_TRUE(crowd.SetDestination(a, goal));
    RunUntil(crowd, 5.0f, [] { return false; });
    const Vector3 spot = crowd.Position(a);
    ASSERT_NEAR(FlatDistance(spot, goal), 1.0f, 0.08f);

    AgentParams shover;
    shover.avoidance = AvoidanceQuality::None;          // walks straight into it
    AgentHandle b = crowd.AddAgent({4, 0, 0}, shover);  // from beyond the goal
    ASSERT_TRUE(crowd.SetDestination(b, spot));
    RunUntil(crowd, 3.0f, [] { return false; });
    ASSERT_GT(FlatDistance(crowd.Position(a), goal), 1.2f) << "the second agent shoves it off";
    crowd.RemoveAgent(b);
    RunUntil(crowd, 3.0f, [] { return false; });
    EXPECT_NEAR(FlatDistance(crowd.Position(a), goal), 1.0f, 0.08f);
}

TEST_F(NavTest, NothingMovesWithoutGameTime) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({0, 0, 0});
    ASSERT_TRUE(crowd.SetDestination(a, {5, 0, 5}));
    crowd.Update(kStep);  // under way
    const Vector3 p = crowd.Position(a);
    for (float dt : {0.0f, -0.02f, 0.0f}) crowd.Update(dt);
    EXPECT_EQ(crowd.Position(a), p);
}

TEST_F(NavTest, DestinationOffTheMeshIsRefused) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({0, 0, 0});
    EXPECT_FALSE(crowd.SetDestination(a, {500, 0, 0}));
    EXPECT_FALSE(crowd.HasPath(a));
    EXPECT_FALSE(crowd.AddAgent({500, 0, 0})) << "no mesh there";
}

TEST_F(NavTest, RemovedAgentHandleGoesStale) {
    Build(false);
    NavCrowd crowd(mesh);
    AgentHandle a = crowd.AddAgent({0, 0, 0});
    ASSERT_TRUE(crowd.SetDestination(a, {5, 0, 5}));
    crowd.Stop(a);
    crowd.RemoveAgent(a);
    crowd.RemoveAgent(a);              // stale: no-op
    crowd.RemoveAgent(AgentHandle{});  // empty: no-op
    EXPECT_FALSE(crowd.Contains(a));
    AgentHandle b = crowd.AddAgent({1, 0, 1});
    EXPECT_EQ(b.index, a.index) << "slot reused";
    EXPECT_FALSE(crowd.Contains(a));
    EXPECT_TRUE(crowd.Contains(b));
    EXPECT_FALSE(crowd.IsStopped(b)) << "a reused slot starts fresh";
    EXPECT_FALSE(crowd.HasPath(b));
    EXPECT_THROW((void)crowd.Position(a), std::invalid_argument);
    EXPECT_EQ(crowd.AgentCount(), 1u);
}

TEST_F(NavTest, TwoThousandAgentsFitAndMoveTowardTheirGoal) {
    NavMeshGeometry g;
    g.AddGround({0, 0, 0}, 120, 120);
    ASSERT_TRUE(mesh.Build(g).ok);
    NavCrowdSettings s;
    s.maxAgents = 2000;
    NavCrowd crowd(mesh, s);
    std::vector<AgentHandle> agents;
    for (int i = 0; i < 2000; ++i) {
        Vector3 p{-50.0f + static_cast<float>(i % 45) * 1.5f, 0,
                  -50.0f + static_cast<float>(i / 45) * 1.5f};
        AgentHandle h = crowd.AddAgent(p);
        ASSERT_TRUE(h) << i;
        agents.push_back(h);
    }
    EXPECT_FALSE(crowd.AddAgent({0, 0, 0})) << "over capacity";
    EXPECT_EQ(crowd.Capacity(), 2000);

    const Vector3 goal{40, 0, 40};
    for (AgentHandle h : agents) ASSERT_TRUE(crowd.SetDestination(h, goal));
    double before = 0, after = 0;
    for (AgentHandle h : agents) before += FlatDistance(crowd.Position(h), goal);
    for (int i = 0; i < 25; ++i) crowd.Update(kStep);
    int moving = 0;
    for (AgentHandle h : agents) {
        Vector3 p = crowd.Position(h);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        ASSERT_LE(std::fabs(p.x), 60.0f);
        after += FlatDistance(p, goal);
        moving += crowd.Velocity(h).Magnitude() > 0.1f;
    }
    EXPECT_LT(after, before);
    EXPECT_GE(moving, 100) << "path requests are served a few per update";
}

}  // namespace

namespace {

TEST_F(NavTest, AgentParametersOutOfRangeAreRefused) {
    Build(false);
    NavCrowd crowd(mesh);  // maxAgentRadius 1.0
    struct Case {
        const char* why;
        AgentParams p;
    };
    const Case cases[] = {
        {"radius zero", {3.5f, 8, 0.0f, 2, 0, AvoidanceQuality::Medium}},
        {"radius above the crowd's maximum", {3.5f, 8, 1.5f, 2, 0, AvoidanceQuality::Medium}},
        {"height zero", {3.5f, 8, 0.5f, 0, 0, AvoidanceQuality::Medium}},
        {"negative speed", {-1, 8, 0.5f, 2, 0, AvoidanceQuality::Medium}},
        {"negative stopping distance", {3.5f, 8, 0.5f, 2, -1, AvoidanceQuality::Medium}},
    };
    for (const Case& c : cases)
        EXPECT_THROW((void)crowd.AddAgent({0, 0, 0}, c.p), std::invalid_argument) << c.why;
    EXPECT_EQ(crowd.AgentCount(), 0u);
    // The edges of the ranges are accepted.
    const Case edges[] = {
        {"radius at the crowd's maximum", {3.5f, 8, 1.0f, 2, 0, AvoidanceQuality::Medium}},
        {"standing still: speed and acceleration zero", {0, 0, 0.5f, 2, 0, AvoidanceQuality::None}},
    };
    for (const Case& c : edges) EXPECT_TRUE(crowd.AddAgent({0, 0, 0}, c.p)) << c.why;
}

// ---------------------------------------------------------------- agents in the frame loop

// One agent walking straight across a 40 × 40 ground, the engine ticked at a given frame rate.
struct WalkRun {
    Vector3 end;           // where it stands after the run
    float slowest = 1e9f;  // least distance moved in one frame while at full speed
    float fastest = 0;     // most distance moved in one frame while at full speed
    std::uint64_t crowdSteps = 0;
};

// With `stopAtFrame`, the agent is stopped before that frame.
WalkRun Walk(float frameSeconds, float seconds, int stopAtFrame = -1) {
    Engine::Engine engine;
    SceneObject& ground = engine.CreateObject("Ground");
    ground.AddComponent<NavMeshSurface>().extraGeometry.AddGround({0, 0, 0}, 40, 40);
    ground.GetComponent<NavMeshSurface>()->BuildNavMesh();
    SceneObject& o = engine.CreateObject("Agent");
    o.transform().SetPosition({0, 0, -15});
    auto& agent = o.AddComponent<NavMeshAgent>();
    agent.SetDestination({0, 0, 15});
    WalkRun run;
    Vector3 last = o.transform().position();
    const int frames = static_cast<int>(std::lround(seconds / frameSeconds));
    for (int f = 0; f < frames; ++f) {
        if (f == stopAtFrame) agent.Stop();
        engine.Tick(frameSeconds);
        Vector3 now = o.transform().position();
        const float perSecond = Vector3::Distance(now, last) / frameSeconds;
        if (engine.time().time > 1.0f && !agent.isStopped()) {
            run.slowest = std::min(run.slowest, perSecond);
            run.fastest = std::max(run.fastest, perSecond);
        }
        last = now;
    }
    run.end = o.transform().position();
    run.crowdSteps = NavSystem::Of(engine).stepCount();
    return run;
}

// The crowd steps in fixed steps of game time: every frame rate walks the agent along the same
// track (the cost per second of play does not grow with the frame rate), and each frame shows
// it moved by its share of the walk (no frame that stands still, none that jumps ahead).
TEST(NavAgentFrames, SameWalkAtEveryFrameRateAndEveryFrameMoves) {
    const WalkRun reference = Walk(0.02f, 3.0f);
    EXPECT_GT(reference.end.z, -6.0f) << "it walked";
    for (float hz : {30.0f, 60.0f, 120.0f, 144.0f, 240.0f}) {
        const WalkRun run = Walk(1.0f / hz, 3.0f);
        EXPECT_LT(Vector3::Distance(run.end, reference.end), 0.02f) << hz << " Hz";
        EXPECT_NEAR(static_cast<double>(run.crowdSteps), 150.0, 1.0) << hz << " Hz";
        EXPECT_GT(run.slowest, 3.5f * 0.9f) << hz << " Hz";
        EXPECT_LT(run.fastest, 3.5f * 1.1f) << hz << " Hz";
    }
}

// A stopped agent halts where it is seen, not where the crowd's next step already put it.
TEST(NavAgentFrames, StoppedAgentHaltsWhereItIsShown) {
    for (float hz : {60.0f, 144.0f}) {
        const int frames = static_cast<int>(std::lround(1.53f * hz));  // between two steps
        const WalkRun moving = Walk(1.0f / hz, static_cast<float>(frames) / hz);
        const WalkRun stopped = Walk(1.0f / hz, 3.0f, frames);
        EXPECT_LT(Vector3::Distance(moving.end, stopped.end), 0.01f) << hz << " Hz";
    }
}

// ---------------------------------------------------------------- the game's way of laying a field

// A ground object with a 40 × 40 Plane shape and the surface, as the game scene makes it;
// agents stand on it and the engine is ticked at a given frame rate.
struct Field {
    Engine::Engine engine;
    SceneObject& ground;

    Field() : ground(MakeGround()) {}
    SceneObject& MakeGround() {
        SceneObject& o = engine.CreateObject("Ground");
        auto& plane = o.AddComponent<ShapeRenderer>();
        plane.shape = Shape::Plane;
        plane.size = {40, 0, 40};
        o.AddComponent<NavMeshSurface>();
        return o;
    }
    NavMeshAgent& AddAgent(Vector3 at, float yaw = 0) {
        SceneObject& o = engine.CreateObject("Agent");
        o.transform().SetPosition(at);
        o.transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        return o.AddComponent<NavMeshAgent>();
    }
    void Run(float seconds, float hz = 60) {
        for (int f = static_cast<int>(std::lround(seconds * hz)); f > 0; --f)
            engine.Tick(1.0f / hz);
    }
    NavSystem& nav() { return NavSystem::Of(engine); }
};

Vector3 At(NavMeshAgent& a) {
    return a.transform().position();
}

// The surface walks on the Plane shapes of its object and children and cuts the Boxes out of
// them; other shapes are neither. With nothing to walk on the build fails with an error line.
TEST(NavSurface, PlanesAreGroundAndBoxesAreCutOut) {
    Engine::Engine engine;
    SceneObject& ground = engine.CreateObject("Ground");
    auto& plane = ground.AddComponent<ShapeRenderer>();
    plane.shape = Shape::Plane;
    plane.size = {40, 0, 40};
    SceneObject& wall = engine.CreateObject("Wall", &ground);
    wall.transform().SetPosition({0, 1, 0});
    auto& box = wall.AddComponent<ShapeRenderer>();
    box.shape = Shape::Box;
    box.size = {2, 2, 16};
    SceneObject& ball = engine.CreateObject("Ball", &ground);
    ball.transform().SetPosition({8, 1, 0});
    auto& sphere = ball.AddComponent<ShapeRenderer>();
    sphere.shape = Shape::Sphere;
    sphere.size = {2, 2, 2};
    engine.console().ClearLines();
    auto& surface = ground.AddComponent<NavMeshSurface>();
    ASSERT_TRUE(surface.lastResult().ok) << surface.lastResult().error;
    for (const LogLine& l : engine.console().Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

    const NavMesh& mesh = *NavSystem::Of(engine).mesh();
    const Vector3 groundOnly{2, 0.5f, 2};  // not up to the top of the box
    // The ground nearest to any spot of the box's footprint lies off it by the agent radius
    // (less a cell).
    for (float x = -1.0f; x <= 1.01f; x += 0.5f)
        for (float z = -8.0f; z <= 8.01f; z += 1.0f) {
            auto p = mesh.NearestPoint({x, 0, z}, groundOnly);
            ASSERT_TRUE(p.has_value()) << x << "," << z;
            EXPECT_TRUE(std::fabs(p->x) >= 1.24f || std::fabs(p->z) >= 8.24f)
                << x << "," << z << " -> " << p->x << "," << p->z;
        }
    // Beside the box, and under the ball, the ground is where it was.
    for (Vector3 at : {Vector3{2, 0, 0}, Vector3{-2, 0, 0}, Vector3{0, 0, 9}, Vector3{0, 0, -9},
                       Vector3{8, 0, 0}}) {
        auto p = mesh.NearestPoint(at, groundOnly);
        ASSERT_TRUE(p.has_value()) << at.x << "," << at.z;
        EXPECT_LT(FlatDistance(*p, at), 1e-3f) << at.x << "," << at.z;
    }

    SceneObject& bare = engine.CreateObject("Bare");
    engine.console().ClearLines();
    auto& empty = bare.AddComponent<NavMeshSurface>();
    EXPECT_FALSE(empty.lastResult().ok);
    EXPECT_FALSE(empty.BuildNavMesh());
    int errors = 0;
    for (const LogLine& l : engine.console().Lines())
        errors += l.level == LogLevel::Error && l.text.starts_with("NavMeshSurface: ");
    EXPECT_EQ(errors, 2) << "one per failed build";
    EXPECT_TRUE(NavSystem::Of(engine).mesh()->IsBuilt()) << "the ground's mesh is kept";
}

// Agents leave the crowd when disabled or destroyed, and join it again where they stand when
// enabled, still heading for their destination; the others walk on meanwhile.
TEST(NavSurface, DisabledAgentsLeaveTheCrowdAndTheOthersWalkOn) {
    Field f;
    NavMeshAgent* agents[3];
    for (int i = 0; i < 3; ++i) {
        const float x = -10.0f + 10.0f * static_cast<float>(i);
        agents[i] = &f.AddAgent({x, 0, -15});
        ASSERT_TRUE(agents[i]->SetDestination({x, 0, 15}));
    }
    NavMeshAgent &a = *agents[0], &b = *agents[1], &c = *agents[2];
    f.Run(0.5f);
    ASSERT_EQ(f.nav().crowd()->AgentCount(), 3u);

    a.SetEnabled(false);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_EQ(f.nav().agentCount(), 2u);
    EXPECT_EQ(f.nav().crowd()->AgentCount(), 2u);
    c.SetEnabled(false);  // the one the first removal moved in the list
    EXPECT_EQ(f.nav().agentCount(), 1u);
    const Vector3 aHeld = At(a), bBefore = At(b), cHeld = At(c);
    f.Run(1.0f);
    EXPECT_EQ(f.nav().crowd()->AgentCount(), 1u);
    EXPECT_EQ(At(a), aHeld);
    EXPECT_EQ(At(c), cHeld);
    EXPECT_GT(At(b).z - bBefore.z, 3.0f) << "the one left walks on";

    a.SetEnabled(true);
    f.Run(0.1f);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_EQ(f.nav().crowd()->AgentCount(), 2u);
    EXPECT_LT(FlatDistance(At(a), aHeld), 0.5f) << "joins where it stands";
    f.Run(12.0f);
    EXPECT_LT(FlatDistance(At(a), {-10, 0, 15}), 0.1f) << "still heading for its destination";
    EXPECT_EQ(At(c), cHeld);

    f.engine.Destroy(b.gameObject());
    f.Run(0.1f);
    EXPECT_EQ(f.nav().agentCount(), 1u);
    EXPECT_EQ(f.nav().crowd()->AgentCount(), 1u);
}

// Destroying the surface drops the mesh: its agents leave the crowd and stand where they are;
// a new surface (the scene made again) takes them back, still heading for their destination.
TEST(NavSurface, AgentsWaitForANewSurfaceWhenTheirsIsDestroyed) {
    Field f;
    NavMeshAgent& a = f.AddAgent({0, 0, -15});
    ASSERT_TRUE(a.SetDestination({0, 0, 15}));
    f.Run(1.0f);
    ASSERT_TRUE(a.isOnNavMesh());
    f.engine.Destroy(f.ground);
    f.Run(0.1f);
    EXPECT_FALSE(f.nav().hasMesh());
    EXPECT_FALSE(a.isOnNavMesh());
    const Vector3 held = At(a);
    f.Run(1.0f);
    EXPECT_EQ(At(a), held);

    f.MakeGround();
    f.Run(0.1f);
    EXPECT_TRUE(a.isOnNavMesh());
    f.Run(12.0f);
    EXPECT_LT(FlatDistance(At(a), {0, 0, 15}), 0.1f);
}

// Speed and stopping distance changed on a walking agent take effect; once it halts at the new
// stopping distance it keeps its path and has nothing pending.
TEST(NavSurface, SpeedAndStoppingDistanceFollowLaterChanges) {
    Field f;
    NavMeshAgent& a = f.AddAgent({0, 0, -15});
    const Vector3 goal{0, 0, 15};
    ASSERT_TRUE(a.SetDestination(goal));
    f.Run(1.0f);
    a.speed = 1.0f;
    f.Run(0.5f);  // slowing down
    const float z0 = At(a).z;
    f.Run(1.0f);
    EXPECT_NEAR(At(a).z - z0, 1.0f, 0.05f);
    EXPECT_NEAR(a.velocity().Magnitude(), 1.0f, 0.05f);

    a.stoppingDistance = 5.0f;
    f.Run(25.0f);
    const float d = FlatDistance(At(a), goal);
    EXPECT_LE(d, 5.01f);
    EXPECT_GE(d, 5.0f - 0.05f) << "halts at the new stopping distance";
    EXPECT_LE(a.remainingDistance(), 5.01f);
    EXPECT_TRUE(a.hasPath());
    EXPECT_FALSE(a.pathPending());
    EXPECT_NEAR(a.velocity().Magnitude(), 0, 1e-3f);
}

// An agent turns toward where it walks at its angular speed, each frame by its share (never
// back, never faster); with updateRotation off, or standing, it keeps the heading it was given.
TEST(NavSurface, AgentTurnsTowardItsWalkAtItsAngularSpeed) {
    struct Case {
        const char* why;
        float angularSpeed;
        float startYaw;
        Vector3 from, to;
        bool updateRotation;
        float endYaw;     // after the run
        float arrivesAt;  // seconds to face endYaw; 0: faces it from the start or never does
    };
    const Vector3 shallow{30 * std::sin(20 * Mathf::Deg2Rad), 0,
                          -15 + 30 * std::cos(20 * Mathf::Deg2Rad)};
    const Case cases[] = {
        {"turning right toward +x", 120, 0, {-15, 0, 0}, {15, 0, 0}, true, 90, 0.75f},
        {"turning left toward -z", 120, -90, {0, 0, 15}, {0, 0, -15}, true, 180, 0.75f},
        {"a slow turn toward a shallow walk", 10, 0, {0, 0, -15}, shallow, true, 20, 2.0f},
        {"a degree a second", 1, 0, {-15, 0, 0}, {15, 0, 0}, true, 3, 0},
        {"rotation left alone", 120, 30, {-15, 0, 0}, {15, 0, 0}, false, 30, 0},
        {"standing", 120, 30, {5, 0, 5}, {5, 0, 5}, true, 30, 0},
    };
    constexpr float kHz = 144;
    constexpr float kNear = 0.3f;  // degrees: a heading this close to the goal is kept
    for (const Case& c : cases) {
        Field f;
        NavMeshAgent& a = f.AddAgent(c.from, c.startYaw);
        a.updateRotation = c.updateRotation;
        a.angularSpeed = c.angularSpeed;
        ASSERT_TRUE(a.SetDestination(c.to));
        const float sign = std::remainder(c.endYaw - c.startYaw, 360.0f) >= 0 ? 1.0f : -1.0f;
        float last = c.startYaw, arrivedAt = -1;
        for (int frame = 1; frame <= 3 * static_cast<int>(kHz); ++frame) {
            f.engine.Tick(1.0f / kHz);
            const float yaw = a.transform().rotation().YawDegrees();
            const float turned = std::remainder(yaw - last, 360.0f) * sign;
            EXPECT_GE(turned, -0.01f) << c.why << ", frame " << frame;
            EXPECT_LE(turned, c.angularSpeed / kHz + 0.01f) << c.why << ", frame " << frame;
            if (arrivedAt < 0 && std::fabs(std::remainder(yaw - c.endYaw, 360.0f)) < kNear)
                arrivedAt = static_cast<float>(frame) / kHz;
            last = yaw;
        }
        EXPECT_NEAR(std::remainder(last - c.endYaw, 360.0f), 0, kNear) << c.why;
        if (c.arrivesAt > 0) {
            EXPECT_NEAR(arrivedAt, c.arrivesAt, 0.05f) << c.why;
        }
    }
}

// The crowd steps half a step out of phase with the physics steps: where a frame lasts at most
// half a step, no frame runs both.
TEST(NavSurface, CrowdAndPhysicsStepInDifferentFrames) {
    for (float hz : {100.0f, 120.0f, 144.0f, 240.0f}) {
        Field f;
        NavMeshAgent& a = f.AddAgent({0, 0, -15});
        ASSERT_TRUE(a.SetDestination({0, 0, 15}));
        std::uint64_t physicsSteps = 0;
        f.engine.AddFixedStepHook([&] { ++physicsSteps; });
        int both = 0;
        for (int frame = 0; frame < 2 * static_cast<int>(hz); ++frame) {
            const std::uint64_t physicsBefore = physicsSteps, crowdBefore = f.nav().stepCount();
            f.engine.Tick(1.0f / hz);
            both += physicsSteps > physicsBefore && f.nav().stepCount() > crowdBefore;
        }
        EXPECT_GT(f.nav().stepCount(), 90u) << hz << " Hz";
        EXPECT_EQ(both, 0) << hz << " Hz";
    }
}

// The radius reaches the crowd: two agents walking head-on pass each other without touching,
// the wider pair the wider apart.
TEST(NavSurface, AgentsPassEachOtherByTheirRadii) {
    float closest[2] = {1e9f, 1e9f};
    const float radii[2] = {0.5f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        Field f;
        NavMeshAgent& a = f.AddAgent({-8, 0, 0});
        NavMeshAgent& b = f.AddAgent({8, 0, 0});
        a.radius = b.radius = radii[i];
        ASSERT_TRUE(a.SetDestination({8, 0, 0}));
        ASSERT_TRUE(b.SetDestination({-8, 0, 0}));
        for (int frame = 0; frame < 600; ++frame) {
            f.engine.Tick(1.0f / 60);
            closest[i] = std::min(closest[i], FlatDistance(At(a), At(b)));
        }
        EXPECT_LT(FlatDistance(At(a), {8, 0, 0}), 0.1f) << radii[i];
        EXPECT_LT(FlatDistance(At(b), {-8, 0, 0}), 0.1f) << radii[i];
        EXPECT_GE(closest[i], 2 * radii[i]) << radii[i];
    }
    EXPECT_GT(closest[1], closest[0] + 1.0f);
}

// The avoidance quality reaches the crowd: two agents walking head-on at each other pass each
// other when they avoid, and meet without avoidance.
TEST(NavSurface, ObstacleAvoidanceIsTheAgentsOwn) {
    struct Case {
        AvoidanceQuality quality;
        bool pass;
    };
    for (const Case c : {Case{AvoidanceQuality::None, false}, Case{AvoidanceQuality::Low, true}}) {
        Field f;
        NavMeshAgent& a = f.AddAgent({-8, 0, 0});
        NavMeshAgent& b = f.AddAgent({8, 0, 0});
        a.obstacleAvoidance = b.obstacleAvoidance = c.quality;
        ASSERT_TRUE(a.SetDestination({8, 0, 0}));
        ASSERT_TRUE(b.SetDestination({-8, 0, 0}));
        f.Run(10.0f);
        const bool passed =
            FlatDistance(At(a), {8, 0, 0}) < 0.5f && FlatDistance(At(b), {-8, 0, 0}) < 0.5f;
        EXPECT_EQ(passed, c.pass) << static_cast<int>(c.quality) << ": " << At(a).x << " "
                                  << At(b).x;
    }
}

}  // namespace
