// The game scene under load: N enemies walking on the navigation mesh and N tower bullets in
// flight, frames of 1/120 s with fixed steps of 0.02 s (50 Hz), nothing drawn. Fixed seed; the
// enemies cannot die and the player cannot lose, so the load stays at N for the whole run. A
// scripted turret keeps N bullets in the air (re-firing each one that returns to the pool).
//
// Reported per size: p50, p99 and worst frame cost, mean cost per enemy, and the bytes our side
// allocates per enemy (operator new, net, while the enemies are made: objects, components,
// collider and agent slots; Bullet's and Detour's own allocations are not counted). At the end
// the scaling exponent (least-squares slope of log mean frame cost over log N). A second
// benchmark times taking a bullet from the pool. The layer benchmarks time our collider and
// agent components (pose pushes, contact delivery to components, pose writes) against the
// collision world and the crowd driven directly with the same shapes, moves and agents.
// With KV_BENCH_SMOKE set, only small sizes and short runs.
#include "scenes/game_scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/nav/components.h"
#include "engine/physics/components.h"
#include "engine/render/render.h"
#include "game/gameplay/enemies.h"
#include "game/gameplay/player_health.h"
#include "game/gameplay/projectile.h"
#include "game/gameplay/tower_control.h"
#include "game/gameplay/waves.h"

// ---------------------------------------------------------------- allocation counting

namespace {
std::atomic<long long> g_liveBytes{0};
}

void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    g_liveBytes += static_cast<long long>(n);
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_liveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

bool Smoke() {
    return std::getenv("KV_BENCH_SMOKE") != nullptr;
}

struct SizeResult {
    double meanMs = 0;
};
std::map<int, SizeResult>& Results() {
    static std::map<int, SizeResult> r;
    return r;
}

// A loaded game scene on a field large enough for the crowd, with N immortal enemies spawned.
struct LoadedScene {
    Engine::Engine engine{20270101u};
    ObjectPoolManager* pool = nullptr;
    TowerControl* tower = nullptr;
    PlayerHealth* player = nullptr;
    double bytesPerEnemy = 0;

    explicit LoadedScene(int n) {
        engine.console().SetCapture(false);
        SetGameDataDirectory(engine, std::filesystem::path(KV_SOURCE_DIR) / "data" / "gameplay");
        engine.RegisterScene("GameScene", Scenes::BuildGameScene);
        engine.LoadScene("GameScene");
        engine.Tick(1.0f / 120);
        engine.FindObjectOfType<WaveSpawner>()->StopAllRoutines();  // the bench spawns its own
        // A field of 100 x 140 units for up to 1,600 agents.
        Engine::SceneObject* ground = engine.FindPath("Ground");
        ground->GetComponent<Engine::ShapeRenderer>()->size = {100, 0, 140};
        ground->GetComponent<Engine::NavMeshSurface>()->BuildNavMesh();
        player = engine.FindObjectOfType<PlayerHealth>();
        player->currentLives = INT_MAX / 2;
        pool = engine.FindObjectOfType<ObjectPoolManager>();
        tower = engine.FindObjectOfType<TowerControl>();
        EnemySpawner* spawner = engine.FindObjectOfType<EnemySpawner>();
        spawner->spawnAreaCenter = {0, 0, 40};
        spawner->spawnAreaSize = {90, 1, 56};
        long long before = g_liveBytes.load();
        for (int i = 0; i < n; ++i) spawner->SpawnEnemy({});
        engine.Tick(1.0f / 120);  // their start steps and first crowd update
        bytesPerEnemy = static_cast<double>(g_liveBytes.load() - before) / n;
        for (EnemyHealth* h : engine.FindObjectsOfType<EnemyHealth>(false))
            h->currentHealth = INT_MAX / 2;
    }

    // The scripted turret: tops the bullets in flight up to n, spread over the field.
    void TopUp(std::size_t n) {
        Engine::Random& r = engine.random();
        while (pool->activeCount() < n) {
            Engine::Vector3 at{r.Range(-45.0f, 45.0f), 1, r.Range(-10.0f, 60.0f)};
            Engine::SceneObject& b =
                pool->GetBullet(at, Engine::Quaternion::Euler(0, r.Range(0.0f, 360.0f), 0));
            b.GetComponent<Projectile>()->Initialize(player, tower, pool);
        }
    }
};

void BM_GameSceneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    LoadedScene scene(n);
    const int warmup = Smoke() ? 12 : 120;
    for (int i = 0; i < warmup; ++i) {
        scene.TopUp(static_cast<std::size_t>(n));
        scene.engine.Tick(1.0f / 120);
    }
    std::vector<double> ms;
    ms.reserve(2000);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.TopUp(static_cast<std::size_t>(n));
        scene.engine.Tick(1.0f / 120);
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    auto pct = [&](double p) {
        std::size_t i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(i, sorted.size() - 1)];
    };
    double mean = 0;
    for (double v : ms) mean += v;
    mean /= static_cast<double>(ms.size());
    Results()[n].meanMs = mean;
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["worst_ms"] = sorted.back();
    state.counters["mean_ms"] = mean;
    state.counters["us_per_enemy"] = mean * 1000.0 / n;
    state.counters["bytes_per_enemy"] = scene.bytesPerEnemy;
    state.counters["bullets"] = static_cast<double>(scene.pool->activeCount());
    std::size_t walking = 0;
    for (auto* a : scene.engine.FindObjectsOfType<Engine::NavMeshAgent>(false))
        walking += a->velocity().Magnitude() > 0.5f;
    state.counters["walking"] = static_cast<double>(walking);
}

void BM_PoolGetBullet(benchmark::State& state) {
    LoadedScene scene(1);
    std::vector<Engine::SceneObject*> out;
    out.reserve(64);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) out.push_back(&scene.pool->GetBullet({0, 1, 0}, {}));
        state.PauseTiming();
        for (auto* b : out) scene.pool->ReturnBullet(*b);
        out.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}

// ---- our component layers against the libraries' own interfaces, same shapes and moves

std::vector<Engine::Vector3> Spots(int n, std::uint32_t seed) {
    Engine::Random r(seed);
    std::vector<Engine::Vector3> out;
    for (int i = 0; i < n; ++i) out.push_back({r.Range(-45.0f, 45.0f), 1, r.Range(-28.0f, 28.0f)});
    return out;
}

// The pose of body i at frame f: a small circle around its spot.
Engine::Vector3 Pose(const Engine::Vector3& spot, int i, int f) {
    float a = 0.05f * static_cast<float>(f) + static_cast<float>(i);
    return spot + Engine::Vector3{std::cos(a), 0, std::sin(a)};
}

// Mean microseconds per iteration of each layer benchmark, by (name, N), for the ratios.
std::map<std::pair<std::string, int>, double>& LayerTimes() {
    static std::map<std::pair<std::string, int>, double> t;
    return t;
}
template <class Fn>
void Timed(benchmark::State& state, const char* name, Fn&& body) {
    auto t0 = std::chrono::steady_clock::now();
    long long iters = 0;
    for (auto _ : state) {
        body();
        ++iters;
    }
    auto t1 = std::chrono::steady_clock::now();
    if (iters > 0)
        LayerTimes()[{name, static_cast<int>(state.range(0))}] =
            std::chrono::duration<double, std::micro>(t1 - t0).count() / static_cast<double>(iters);
}

struct Counter : Engine::Component {
    long long hits = 0;
    void OnTriggerEnter(Engine::Collider&) override { ++hits; }
};

void BM_PhysicsLayer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Engine engine(7);
    auto spots = Spots(n, 3);
    std::vector<Engine::Transform*> bodies;
    for (int i = 0; i < n; ++i) {
        Engine::SceneObject& o = engine.CreateObject("Body");
        o.transform().SetPosition(spots[static_cast<std::size_t>(i)]);
        auto& c = o.AddComponent<Engine::SphereCollider>();
        c.radius = 0.5f;
        c.isTrigger = true;
        o.AddComponent<Counter>();
        bodies.push_back(&o.transform());
    }
    Engine::PhysicsSystem& physics = Engine::PhysicsSystem::Of(engine);
    int f = 0;
    Timed(state, "physics.layer", [&] {
        ++f;
        for (int i = 0; i < n; ++i)
            bodies[static_cast<std::size_t>(i)]->SetPosition(
                Pose(spots[static_cast<std::size_t>(i)], i, f));
        physics.Step();
    });
}

void BM_PhysicsWorldBare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto spots = Spots(n, 3);
    Engine::PhysicsWorld world;
    std::vector<Engine::ColliderHandle> hs;
    std::vector<long long> hits(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Engine::ColliderDesc d;
        d.isTrigger = true;
        d.userId = static_cast<std::uint64_t>(i);
        d.position = spots[static_cast<std::size_t>(i)];
        hs.push_back(world.AddSphere({}, 0.5f, d));
    }
    int f = 0;
    Timed(state, "physics.bare", [&] {
        ++f;
        for (int i = 0; i < n; ++i)
            world.SetPose(hs[static_cast<std::size_t>(i)],
                          Pose(spots[static_cast<std::size_t>(i)], i, f), {});
        world.Step();
        world.DeliverEvents([&](const Engine::Contact& c) { ++hits[c.selfId]; });
    });
}

Engine::NavMeshGeometry Field() {
    Engine::NavMeshGeometry g;
    g.AddGround({0, 0, 0}, 100, 140);
    return g;
}

void BM_NavLayer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Engine engine(7);
    Engine::SceneObject& ground = engine.CreateObject("Ground");
    ground.AddComponent<Engine::NavMeshSurface>().extraGeometry = Field();
    ground.GetComponent<Engine::NavMeshSurface>()->BuildNavMesh();
    auto spots = Spots(n, 5);
    for (int i = 0; i < n; ++i) {
        Engine::SceneObject& o = engine.CreateObject("Agent");
        o.transform().SetPosition(
            {spots[static_cast<std::size_t>(i)].x, 0, spots[static_cast<std::size_t>(i)].z + 30});
        auto& a = o.AddComponent<Engine::NavMeshAgent>();
        a.obstacleAvoidance = Engine::AvoidanceQuality::Low;
        a.stoppingDistance = 2;
        a.SetDestination({0, 0, -50});
    }
    Engine::NavSystem& nav = Engine::NavSystem::Of(engine);
    nav.Update(0);  // joins
    Timed(state, "nav.layer", [&] { nav.Update(1.0f / 120); });
}

void BM_NavCrowdBare(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::NavMesh mesh;
    if (!mesh.Build(Field()).ok) state.SkipWithError("mesh");
    Engine::NavCrowdSettings cs;
    cs.maxAgentRadius = 1.0f;
    Engine::NavCrowd crowd(mesh, cs);
    auto spots = Spots(n, 5);
    std::vector<Engine::AgentHandle> hs;
    std::vector<Engine::Vector3> pos(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Engine::AgentParams p;
        p.avoidance = Engine::AvoidanceQuality::Low;
        p.stoppingDistance = 2;
        auto h = crowd.AddAgent(
            {spots[static_cast<std::size_t>(i)].x, 0, spots[static_cast<std::size_t>(i)].z + 30},
            p);
        crowd.SetDestination(h, {0, 0, -50});
        hs.push_back(h);
    }
    Timed(state, "nav.bare", [&] {
        crowd.Update(1.0f / 120);
        for (int i = 0; i < n; ++i)
            pos[static_cast<std::size_t>(i)] = crowd.Position(hs[static_cast<std::size_t>(i)]);
        benchmark::DoNotOptimize(pos.data());
    });
}

void LayerSizes(benchmark::internal::Benchmark* b) {
    if (Smoke()) {
        b->Arg(50)->Iterations(20);
        return;
    }
    for (int n : {200, 1000}) b->Arg(n);
    b->Iterations(1200);
}

void Sizes(benchmark::internal::Benchmark* b) {
    if (Smoke()) {
        b->Arg(50)->Iterations(24);
        return;
    }
    for (int n : {50, 200, 500, 1000, 1600}) b->Arg(n);
    b->Iterations(600);  // 5 s of game time per size
}

}  // namespace

BENCHMARK(BM_GameSceneFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolGetBullet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsLayer)->Apply(LayerSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsWorldBare)->Apply(LayerSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavLayer)->Apply(LayerSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavCrowdBare)->Apply(LayerSizes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& r = Results();
    if (r.size() >= 2) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        double k = static_cast<double>(r.size());
        for (const auto& [n, v] : r) {
            double x = std::log(static_cast<double>(n)), y = std::log(v.meanMs);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
        std::printf("scaling exponent (slope of log mean frame cost over log N): %.3f\n", slope);
    }
    for (const char* layer : {"physics", "nav"}) {
        for (const auto& [key, us] : LayerTimes()) {
            if (key.first != std::string(layer) + ".layer") continue;
            auto bare = LayerTimes().find({std::string(layer) + ".bare", key.second});
            if (bare == LayerTimes().end() || bare->second <= 0) continue;
            std::printf("%s components / library at N=%d: %.3f\n", layer, key.second,
                        us / bare->second);
        }
    }
    return 0;
}
