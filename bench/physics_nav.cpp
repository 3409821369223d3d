// Our collision world and crowd against bare Bullet and bare DetourCrowd doing the same work in
// the same run. Prints the time ratios and the bytes our side keeps per collider and per agent.
// With KV_BENCH_SMOKE set, only the small sizes run.
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/detail/nav_mesh_impl.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/physics_world.h"

using namespace Engine;

namespace {

// Only the presence of the variable counts: an empty value or "0" also selects the small sizes.
bool Smoke() {
    return std::getenv("KV_BENCH_SMOKE") != nullptr;
}

// ---- physics -----------------------------------------------------------------------------------

constexpr int kPeriod = 250;  // the motion repeats every kPeriod steps

// N enemies circling around grid points 3 units apart (neighbours touch now and then) and N
// bullets crossing the field; poses for every step of one period, computed before timing.
struct PhysicsScene {
    // Count of enemies, and equally of bullets, so each step holds 2n poses.
    int n = 0;
    std::vector<Vector3> poses;  // [step][2n]: enemies first, then bullets
    // Pointer to the first of 2n consecutive poses, valid while the scene lives. With n = 50, step
    // 3 starts at index 300. step must stay below kPeriod; the callers wrap it with a modulo.
    const Vector3* At(int step) const { return &poses[static_cast<std::size_t>(step) * 2 * n]; }

    explicit PhysicsScene(int count) : n(count) {
        // Smallest square grid that holds n enemies: n = 50 gives side 8 and an extent of 24
        // units.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        const float extent = static_cast<float>(side) * 3.0f;
        // The fixed seed gives both benchmarks the same poses, since each builds its own scene
        // from n alone.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        std::vector<Vector3> start(static_cast<std::size_t>(n)), dir(static_cast<std::size_t>(n));
        std::vector<float> phase(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            phase[i] = u(rng) * 6.2831853f;
            start[i] = {u(rng) * extent, 0, u(rng) * extent};
            const float a = u(rng) * 6.2831853f;
            dir[i] = {std::cos(a), 0, std::sin(a)};
        }
        poses.resize(static_cast<std::size_t>(kPeriod) * 2 * n);
        for (int k = 0; k < kPeriod; ++k) {
            Vector3* row = &poses[static_cast<std::size_t>(k) * 2 * n];
            // t runs from 0 up to just under 1, so an enemy's full turn joins up smoothly when
            // step 249 is followed by step 0. A bullet instead jumps back to its start there.
            const float t = static_cast<float>(k) / kPeriod;
            for (int i = 0; i < n; ++i) {
                const float a = phase[i] + t * 6.2831853f;
                row[i] = {static_cast<float>(i % side) * 3.0f + 2.0f * std::cos(a), 0,
                          static_cast<float>(i / side) * 3.0f + 2.0f * std::sin(a)};
                Vector3 b = start[i] + dir[i] * (extent * t);
                // The travel is at most one extent either way, so adding two extents keeps the
                // value positive. That matters because fmod keeps the sign of its first argument.
                // With extent 24, x = -5 becomes 43 and wraps to 19.
                b.x = std::fmod(b.x + 2 * extent, extent);
                b.z = std::fmod(b.z + 2 * extent, extent);
                row[n + i] = b;
            }
        }
    }
};

constexpr float kEnemyRadius = 0.5f;
constexpr float kBulletRadius = 0.1f;

// Whole periods only, so every run covers the complete motion however many steps it takes: n = 50
// gives 80 periods or 20000 steps, n = 1600 gives 2 periods or 500 steps. The max keeps one period
// when n exceeds 4000 and the integer division yields 0.
std::int64_t Iterations(int n) {
    return kPeriod * std::max<std::int64_t>(1, 4000 / n);
}

// Setup stays outside the timed loop; a timed iteration moves every collider, steps the world and
// delivers its events. BM_PhysicsBareBullet must keep the same scene, radii and pose updates for
// the ratio to mean anything.
void BM_PhysicsOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PhysicsScene scene(n);
    PhysicsWorld world;
    std::vector<ColliderHandle> handles;
    // Index i follows the row layout of PhysicsScene: enemies below n, bullets from n on. The
    // handles keep that order, so handles[i] pairs with row[i] in the loop.
    for (int i = 0; i < 2 * n; ++i) {
        ColliderDesc d;
        d.isTrigger = i >= n;
        d.userId = static_cast<std::uint64_t>(i);
        d.tag = i >= n ? "Projectile" : "Enemy";
        d.position = scene.At(0)[i];
        handles.push_back(world.AddSphere({}, i >= n ? kBulletRadius : kEnemyRadius, d));
    }
    std::int64_t contacts = 0;
    int step = 0;
    for (auto _ : state) {
        const Vector3* row = scene.At(step);
        for (int i = 0; i < 2 * n; ++i) world.SetPose(handles[i], row[i], Quaternion::identity());
        world.Step();
        // The comparison adds 1 for a trigger enter and 0 for other kinds. This counts beginnings,
        // whereas the bare Bullet run counts touching pairs anew at each step, so the two counters
        // are not expected to agree.
        world.DeliverEvents(
            [&](const Contact& c) { contacts += c.kind == ContactKind::TriggerEnter; });
        step = (step + 1) % kPeriod;
    }
    state.counters["contacts"] = static_cast<double>(contacts);
    state.counters["bytes_per_collider"] =
        static_cast<double>(PhysicsWorld::BytesPerColliderEstimate(ColliderShape::Sphere));
}

void BM_PhysicsBareBullet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PhysicsScene scene(n);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    // The world keeps pointers to the dispatcher, broadphase and configuration without owning
    // them. They are declared first so that they are destroyed after it.
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // Two shapes serve all objects, as Bullet objects only point to their shape.
    btSphereShape enemyShape(kEnemyRadius), bulletShape(kBulletRadius);
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < 2 * n; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(i >= n ? &bulletShape : &enemyShape);
        o->setUserIndex(i);
        // Bullet skips pairs in which both objects are asleep; this keeps every object awake.
        o->setActivationState(DISABLE_DEACTIVATION);
        // Bullets act as triggers: Bullet still finds their contacts, but they call for no
        // physical response.
        if (i >= n)
            o->setCollisionFlags(o->getCollisionFlags() |
                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        const Vector3 p = scene.At(0)[i];
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    std::int64_t touching = 0;
    int step = 0;
    for (auto _ : state) {
        const Vector3* row = scene.At(step);
        for (int i = 0; i < 2 * n; ++i)
            objects[i]->setWorldTransform(
                btTransform(btQuaternion(0, 0, 0, 1), btVector3(row[i].x, row[i].y, row[i].z)));
        // Refreshes the bounds, finds overlapping pairs and computes their contacts, so the poses
        // have to be written before it and the manifolds read after it.
        world.performDiscreteCollisionDetection();
        const int m = dispatcher.getNumManifolds();
        for (int j = 0; j < m; ++j) {
            const btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(j);
            for (int c = 0; c < pm->getNumContacts(); ++c)
                if (pm->getContactPoint(c).getDistance() <= 0) {
                    ++touching;
                    break;
                }
        }
        step = (step + 1) % kPeriod;
    }
    state.counters["touching"] = static_cast<double>(touching);
    // The objects vector is destroyed before the world, whose destructor still visits the objects
    // registered with it. Taking them out first avoids dangling pointers.
    for (auto& o : objects) world.removeCollisionObject(o.get());
}

// ---- navigation --------------------------------------------------------------------------------

constexpr float kDt = 0.02f;
constexpr int kWarmUpdates = 250;  // every path request has been served by then

// Built once, on the first call, and shared by both navigation benchmarks. Each calls it before
// its timed loop, so the build is not measured.
const NavMesh& Field() {
    static const NavMesh* mesh = [] {
        static NavMesh m;
        NavMeshGeometry g;
        g.AddGround({0, 0, 0}, 140, 140);
        if (!m.Build(g).ok) std::abort();
        return &m;
    }();
    return *mesh;
}

// Agent i starts on a 1.5-unit grid in the west and walks 95 units east: at 3.5 units per second
// nobody arrives within the warm-up and the timed updates, so every update does full work.
Vector3 AgentStart(int i) {
    // Integer division fills columns of 70: agents 0 to 69 share x = -65, and agent 70 starts the
    // next column at x = -63.5, z = -52. At 1600 agents the starts reach x = -32 and the goals x =
    // 63.
    return {-65.0f + static_cast<float>(i / 70) * 1.5f, 0,
            -52.0f + static_cast<float>(i % 70) * 1.5f};
}
Vector3 AgentGoal(int i) {
    return AgentStart(i) + Vector3{95, 0, 0};
}

// Bounded by the walk: 250 warm-up and 1000 timed updates of 0.02 s make 25 s, or 87.5 of the 95
// units at 3.5 units per second. Beyond roughly 1100 timed updates agents could arrive and the
// load would drop.
std::int64_t NavIterations(int n) {
    return n <= 200 ? 1000 : 400;
}

void BM_NavOurs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NavCrowdSettings s;
    s.maxAgents = n;
    NavCrowd crowd(Field(), s);
    std::vector<AgentHandle> agents;
    for (int i = 0; i < n; ++i) {
        AgentHandle h = crowd.AddAgent(AgentStart(i));
        // Aborts rather than timing a crowd with fewer walking agents than n.
        if (!h || !crowd.SetDestination(h, AgentGoal(i))) std::abort();
        agents.push_back(h);
    }
    for (int k = 0; k < kWarmUpdates; ++k) crowd.Update(kDt);
    for (auto _ : state) crowd.Update(kDt);
    // The mean x shows how far the crowd walked, to be compared with the same counter of the bare
    // run.
    float x = 0;
    for (AgentHandle h : agents) x += crowd.Position(h).x;
    state.counters["mean_x"] = x / static_cast<float>(n);
    state.counters["bytes_per_agent_ours"] = static_cast<double>(NavCrowd::BytesPerAgentOurs());
    state.counters["bytes_per_agent_detour"] = static_cast<double>(NavCrowd::BytesPerAgentDetour());
}

// A crowd from dtAllocCrowd lives in Detour's own allocator, so it has to go back through
// dtFreeCrowd and not delete.
struct DtCrowdFree {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

void BM_NavBareDetour(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // Takes the Detour mesh out of the shared field, so both runs walk on the same polygons.
    const NavMesh::Impl& mesh = Field().Internals();
    std::unique_ptr<dtCrowd, DtCrowdFree> crowd(dtAllocCrowd());
    // Room for exactly n agents; 1.0 is the largest agent radius the crowd plans for, and the
    // agents below use 0.5.
    if (!crowd->init(n, 1.0f, mesh.mesh.get())) std::abort();
    dtObstacleAvoidanceParams medium{0.4f, 2.0f, 0.75f, 0.75f, 2.5f, 2.5f, 33, 5, 2, 2};
    // Slot 2 has to match obstacleAvoidanceType below, which selects the parameters by this index.
    crowd->setObstacleAvoidanceParams(2, &medium);
    const float ext[3] = {4, 4, 4};
    for (int i = 0; i < n; ++i) {
        // Zeroing leaves queryFilterType at 0, the same filter the nearest-polygon lookups use.
        dtCrowdAgentParams ap{};
        ap.radius = 0.5f;
        ap.height = 2.0f;
        ap.maxAcceleration = 8.0f;
        ap.maxSpeed = 3.5f;
        // Ranges scale with the radius: 6 units for neighbours here and 15 for path optimization
        // below.
        ap.collisionQueryRange = ap.radius * 12.0f;
        ap.pathOptimizationRange = ap.radius * 30.0f;
        ap.separationWeight = 2.0f;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE |
                         DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        ap.obstacleAvoidanceType = 2;
        const Vector3 s = AgentStart(i), g = AgentGoal(i);
        dtPolyRef ref = 0;
        float p[3], t[3];
        // Passing &s.x as a float array relies on x, y and z lying next to each other in Vector3.
        // The ref found here is overwritten by the goal lookup, as addAgent needs only the
        // position.
        crowd->getNavMeshQuery()->findNearestPoly(&s.x, ext, crowd->getFilter(0), &ref, p);
        const int idx = crowd->addAgent(p, &ap);
        crowd->getNavMeshQuery()->findNearestPoly(&g.x, ext, crowd->getFilter(0), &ref, t);
        // addAgent returns -1 when the crowd is full, and requestMoveTarget refuses a zero polygon
        // ref, so a goal off the mesh stops the run.
        if (idx < 0 || !crowd->requestMoveTarget(idx, ref, t)) std::abort();
    }
    for (int k = 0; k < kWarmUpdates; ++k) crowd->update(kDt, nullptr);
    for (auto _ : state) crowd->update(kDt, nullptr);
    float x = 0;
    // Agents fill the free slots in order and none is removed, so indices 0 to n-1 are exactly the
    // ones added.
    for (int i = 0; i < n; ++i) x += crowd->getAgent(i)->npos[0];
    state.counters["mean_x"] = x / static_cast<float>(n);
}

// ---- ratios ------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of the repetitions when there are several, else the single run.
        for (const Run& r : runs) {
            // Gives keys such as "BM_NavOurs/200", the form Finalize looks up. A "#median" entry
            // marks that the median has arrived, so a single run cannot overwrite it.
            const std::string key = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Iteration && !times_.count(key + "#median"))
                times_[key] = r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times_[key] = times_[key + "#median"] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %-24s %-24s\n", "N", "physics ours/bare Bullet",
                    "nav ours/bare Detour");
        for (int n : Sizes()) {
            auto ratio = [&](const char* ours, const char* bare) {
                auto x = times_.find(std::string(ours) + "/" + std::to_string(n));
                auto y = times_.find(std::string(bare) + "/" + std::to_string(n));
                // A missing time, for example when a filter left out one side, prints as 0.000, as
                // does a zero divisor. Otherwise 30 against 20 microseconds prints 1.500.
                return (x == times_.end() || y == times_.end() || y->second == 0)
                           ? 0.0
                           : x->second / y->second;
            };
            std::printf("%-8d %-24.3f %-24.3f\n", n,
                        ratio("BM_PhysicsOurs", "BM_PhysicsBareBullet"),
                        ratio("BM_NavOurs", "BM_NavBareDetour"));
        }
        std::printf(
            "bytes per collider on our side (sphere; slot, Bullet object, shape, proxy): %zu\n",
            PhysicsWorld::BytesPerColliderEstimate(ColliderShape::Sphere));
        std::printf("bytes per agent: our slot %zu, on top of Detour's agent record %zu\n",
                    NavCrowd::BytesPerAgentOurs(), NavCrowd::BytesPerAgentDetour());
    }
    // Used both to register the runs and to print the table, so every row has matching keys.
    static std::vector<int> Sizes() {
        if (Smoke()) return {50, 200};
        return {50, 200, 500, 1000, 1600};
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Ours and bare run back to back at each size, on identical scenes and step counts.
    const int reps = Smoke() ? 1 : 5;
    auto add = [&](const char* name, void (*fn)(benchmark::State&), int n, std::int64_t iters) {
        // The fixed iteration count stops the library from choosing its own for each side.
        auto* b = benchmark::RegisterBenchmark(name, fn)->Arg(n)->Iterations(iters)->Unit(
            benchmark::kMicrosecond);
        // The library computes a median only for repeated runs; a smoke run relies on its single
        // time instead.
        if (reps > 1) b->Repetitions(reps)->ReportAggregatesOnly(true);
    };
    for (int n : RatioReporter::Sizes()) {
        add("BM_PhysicsOurs", BM_PhysicsOurs, n, Iterations(n));
        add("BM_PhysicsBareBullet", BM_PhysicsBareBullet, n, Iterations(n));
    }
    for (int n : RatioReporter::Sizes()) {
        add("BM_NavOurs", BM_NavOurs, n, NavIterations(n));
        add("BM_NavBareDetour", BM_NavBareDetour, n, NavIterations(n));
    }
    benchmark::Initialize(&argc, argv);
    // Collects the times during the runs and prints the table at the end, in Finalize.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
