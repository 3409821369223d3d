#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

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
    EXPECT_TRUE(mesh.IsBuilt());
    EXPECT_EQ(mesh.PolygonCount(), before);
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
    shover.avoidance = AvoidanceQuality::None;  // walks straight into it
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

}  // namespace
