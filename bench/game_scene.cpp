// The game scene under load, as a player sees it: N enemies walking on the navigation mesh
// towards the player and N tower bullets in flight, frames of 1/120 s with fixed steps of 0.02 s,
// nothing drawn. Fixed seed; the enemies cannot die and the player cannot lose, so the load stays
// at N while the enemies close in and crowd the turret. A scripted turret keeps N bullets in the
// air (re-firing each one that returns to the pool).
//
// Each size plays 30 s of game time (from the spawn, through the crowding) once; its figures are
// reported per 5-s phase, one entry per size and phase: p50, p99 and worst frame cost, heap
// allocations per frame (operator new calls), bytes our side holds per enemy (net, while the
// enemies are made: objects, components, collider and agent slots, whether from the heap or
// from the runtime's kept object storage; Bullet's and Detour's own allocations are not
// counted), how many enemies stand near the player, and the resident and peak resident
// memory of the process (run one size per process for a size's own peak). The entry
// "GameScene/scaling" carries the least-squares slope of log mean frame cost over log N.
//
// The layer entries time our collider and agent components against the bare libraries in the
// same run, step by step interleaved, on the same colliders and agents: physics against a
// btCollisionWorld with the same shapes, poses and collision filter groups (the scene's layers)
// that reports its touching pairs; navigation against a dtCrowd with the same agents on the same
// mesh.
//
// With KV_BENCH_SMOKE set, only small sizes and a second of game time.
#include "scenes/game_scene.h"

#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object_storage.h"
#include "engine/nav/components.h"
#include "engine/nav/detail/nav_mesh_impl.h"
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
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    g_liveBytes.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    g_liveBytes.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(base)),
                          std::memory_order_relaxed);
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

using Clock = std::chrono::steady_clock;

bool Smoke() {
    return std::getenv("KV_BENCH_SMOKE") != nullptr;
}

constexpr float kFrame = 1.0f / 120;
constexpr float kFixed = 0.02f;
constexpr Engine::Vector3 kPlayerSpot{0, 0, -16};

std::vector<int> GameSizes() {
    if (Smoke()) return {20, 50};
    return {50, 200, 500, 1000, 1600};
}
double PhaseSeconds() {
    return Smoke() ? 0.5 : 5.0;
}
int PhaseCount() {
    return Smoke() ? 2 : 6;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key)
        if (key == "VmHWM:" && status >> kb) break;
    return kb / 1024.0;
}

// Bytes our side holds: heap bytes, with the runtime's object storage counted by what it hands
// out rather than by what it has taken from the heap.
long long HeldBytes() {
    const Engine::ObjectStorage::Stats s = Engine::ObjectStorage::ThreadStats();
    return g_liveBytes.load() - static_cast<long long>(s.fromHeap) +
           static_cast<long long>(s.inUse);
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
        engine.Tick(kFrame);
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
        long long before = HeldBytes();
        for (int i = 0; i < n; ++i) spawner->SpawnEnemy({});
        engine.Tick(kFrame);  // their start steps and first crowd update
        bytesPerEnemy = static_cast<double>(HeldBytes() - before) / n;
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

    int EnemiesNearPlayer(float within) {
        int near = 0;
        for (auto* a : engine.FindObjectsOfType<Engine::NavMeshAgent>(false))
            near += Engine::Vector3::Distance(a->transform().position(), kPlayerSpot) <= within;
        return near;
    }
};

struct Phase {
    double p50 = 0, p99 = 0, worst = 0, mean = 0, allocsPerFrame = 0;
    int nearPlayer = 0;
};
struct GameRun {
    std::vector<Phase> phases;
    double meanMs = 0;
    double bytesPerEnemy = 0;
    double rssMb = 0;
    double peakRssMb = 0;
};

std::map<int, GameRun>& Runs() {
    static std::map<int, GameRun> r;
    return r;
}

// Plays the whole game of one size once; later entries of the same size read the result.
const GameRun& PlayGame(int n) {
    auto it = Runs().find(n);
    if (it != Runs().end()) return it->second;
    GameRun run;
    LoadedScene scene(n);
    run.bytesPerEnemy = scene.bytesPerEnemy;
    // The first volley is part of the set-up: the pool grows to N bullets once, before the
    // timed frames, which then keep it topped up as hits and lifetimes return bullets.
    scene.TopUp(static_cast<std::size_t>(n));
    const int framesPerPhase = static_cast<int>(std::lround(PhaseSeconds() / kFrame));
    double total = 0;
    int frames = 0;
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(framesPerPhase));
    for (int p = 0; p < PhaseCount(); ++p) {
        ms.clear();
        const long long allocsBefore = g_allocations.load();
        for (int f = 0; f < framesPerPhase; ++f) {
            auto t0 = Clock::now();
            scene.TopUp(static_cast<std::size_t>(n));
            scene.engine.Tick(kFrame);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        // The vector's storage was reserved before, so the count is the frames' own.
        const long long allocs = g_allocations.load() - allocsBefore;
        Phase ph;
        ph.p50 = Percentile(ms, 0.50);
        ph.p99 = Percentile(ms, 0.99);
        ph.worst = *std::max_element(ms.begin(), ms.end());
        for (double v : ms) ph.mean += v;
        total += ph.mean;
        frames += framesPerPhase;
        ph.mean /= framesPerPhase;
        ph.allocsPerFrame = static_cast<double>(allocs) / framesPerPhase;
        ph.nearPlayer = scene.EnemiesNearPlayer(15);
        run.phases.push_back(ph);
    }
    run.meanMs = total / frames;
    run.rssMb = ResidentMegabytes();
    run.peakRssMb = PeakResidentMegabytes();
    return Runs().emplace(n, std::move(run)).first->second;
}

void BM_GameScene(benchmark::State& state, int n, int phase) {
    const GameRun& run = PlayGame(n);
    const Phase& ph = run.phases[static_cast<std::size_t>(phase)];
    for (auto _ : state) state.SetIterationTime(ph.mean / 1000.0);
    state.counters["enemies"] = n;
    state.counters["phase_start_s"] = phase * PhaseSeconds();
    state.counters["p50_ms"] = ph.p50;
    state.counters["p99_ms"] = ph.p99;
    state.counters["worst_ms"] = ph.worst;
    state.counters["allocs_per_frame"] = ph.allocsPerFrame;
    state.counters["bytes_per_enemy"] = run.bytesPerEnemy;
    state.counters["near_player"] = ph.nearPlayer;
    state.counters["rss_mb"] = run.rssMb;
    state.counters["peak_rss_mb"] = run.peakRssMb;
}

void BM_GameSceneScaling(benchmark::State& state) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int n : GameSizes()) {
        double x = std::log(static_cast<double>(n)), y = std::log(PlayGame(n).meanMs);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double k = static_cast<double>(GameSizes().size());
    const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    for (auto _ : state) state.SetIterationTime(1e-9);
    state.counters["scaling_exponent"] = slope;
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

// ---- our component layers against the bare libraries, same colliders, agents and moves

int LayerSteps(int full) {
    return Smoke() ? 10 : full;
}

// Enemies packed around the player as in the crowded phase (about 1.4 per square unit), each
// swaying on a small circle; bullets crossing the crowd in straight lines, wrapping around.
struct CrowdMoves {
    std::vector<Engine::Vector3> spots;
    std::vector<Engine::Vector3> shots;
    explicit CrowdMoves(int n) {
        Engine::Random r(11);
        const float radius = std::sqrt(static_cast<float>(n) / (1.4f * 3.14159f));
        for (int i = 0; i < n; ++i) {
            float a = r.Range(0.0f, 6.2832f), d = radius * std::sqrt(r.Range(0.0f, 1.0f));
            spots.push_back(kPlayerSpot + Engine::Vector3{d * std::cos(a), 0, d * std::sin(a)});
            shots.push_back({r.Range(-45.0f, 45.0f), 1, kPlayerSpot.z + r.Range(-radius, radius)});
        }
    }
    Engine::Vector3 Enemy(int i, int step) const {
        float a = 0.1f * static_cast<float>(step) + static_cast<float>(i);
        return spots[static_cast<std::size_t>(i)] +
               Engine::Vector3{0.3f * std::cos(a), 0, 0.3f * std::sin(a)};
    }
    Engine::Vector3 Bullet(int i, int step) const {
        Engine::Vector3 p = shots[static_cast<std::size_t>(i)];
        p.x = std::fmod(p.x + 45.0f + 0.3f * static_cast<float>(step), 90.0f) - 45.0f;
        return p;
    }
};

struct Counter : Engine::Component {
    long long hits = 0;
    void OnTriggerEnter(Engine::Collider&) override { ++hits; }
};

// The same colliders straight on Bullet's collision world: capsules and spheres without contact
// response, the scene's filter groups, and the touching pairs read from the manifolds.
struct BareBullet {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btCapsuleShape enemyShape{0.5f, 1.0f};
    btSphereShape bulletShape{0.3f};
    btCapsuleShape playerShape{1.5f, 3.0f};
    btSphereShape shieldShape{4.0f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    long long touching = 0;

    btCollisionObject& Add(btCollisionShape& shape, Engine::Vector3 at, int layer, int mask) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&shape);
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        o->setActivationState(DISABLE_DEACTIVATION);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), {at.x, at.y, at.z}));
        world.addCollisionObject(o.get(), 1 << layer, mask);
        objects.push_back(std::move(o));
        return *objects.back();
    }
    ~BareBullet() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void Step() {
        world.performDiscreteCollisionDetection();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = 0; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() <= 0) {
                    ++touching;
                    break;
                }
        }
    }
};

void BM_PhysicsLayer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    CrowdMoves moves(n);
    const std::uint32_t enemyMask = GameLayers::kEnemyMask;
    const std::uint32_t bulletMask = GameLayers::kTowerBulletMask;

    Engine::Engine engine(7);
    std::vector<Engine::Transform*> enemies, bullets;
    auto add = [&](bool enemy, Engine::Vector3 at) -> Engine::Transform& {
        Engine::SceneObject& o = engine.CreateObject(enemy ? "Enemy" : "Bullet");
        o.transform().SetPosition(at);
        Engine::Collider* c = nullptr;
        if (enemy) {
            auto& cap = o.AddComponent<Engine::CapsuleCollider>();
            cap.center = {0, 1, 0};
            c = &cap;
        } else {
            auto& s = o.AddComponent<Engine::SphereCollider>();
            s.radius = 0.3f;
            c = &s;
        }
        c->isTrigger = true;
        c->layer = enemy ? GameLayers::kEnemy : GameLayers::kTowerBullet;
        c->layerMask = enemy ? enemyMask : bulletMask;
        o.AddComponent<Counter>();
        return o.transform();
    };
    {
        Engine::SceneObject& p = engine.CreateObject("Player");
        p.transform().SetPosition(kPlayerSpot);
        auto& cap = p.AddComponent<Engine::CapsuleCollider>();
        cap.center = {0, 1, 0};
        cap.radius = 1.5f;
        cap.height = 6;
        cap.isTrigger = true;
        p.AddComponent<Counter>();
        Engine::SceneObject& shield = engine.CreateObject("Shield");
        shield.transform().SetPosition(kPlayerSpot);
        auto& ball = shield.AddComponent<Engine::SphereCollider>();
        ball.center = {0, 1, 0};
        ball.radius = 4;
        ball.layer = GameLayers::kShield;
        ball.layerMask = GameLayers::kShieldMask;
    }
    for (int i = 0; i < n; ++i) enemies.push_back(&add(true, moves.Enemy(i, 0)));
    for (int i = 0; i < n; ++i) bullets.push_back(&add(false, moves.Bullet(i, 0)));
    Engine::PhysicsSystem& physics = Engine::PhysicsSystem::Of(engine);

    BareBullet bare;
    bare.Add(bare.playerShape, kPlayerSpot + Engine::Vector3{0, 1, 0}, 0, -1);
    bare.Add(bare.shieldShape, kPlayerSpot + Engine::Vector3{0, 1, 0}, GameLayers::kShield,
             static_cast<int>(GameLayers::kShieldMask))
        .setCollisionFlags(0);
    std::vector<btCollisionObject*> bareEnemies, bareBullets;
    for (int i = 0; i < n; ++i)
        bareEnemies.push_back(&bare.Add(bare.enemyShape, moves.Enemy(i, 0), GameLayers::kEnemy,
                                        static_cast<int>(enemyMask)));
    for (int i = 0; i < n; ++i)
        bareBullets.push_back(&bare.Add(bare.bulletShape, moves.Bullet(i, 0),
                                        GameLayers::kTowerBullet, static_cast<int>(bulletMask)));
    auto place = [](btCollisionObject* o, Engine::Vector3 p) {
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z}));
    };

    double ours = 0, lib = 0;
    int steps = 0;
    for (auto _ : state) {
        for (int s = 1; s <= LayerSteps(1000); ++s) {
            auto runOurs = [&] {
                auto t0 = Clock::now();
                for (int i = 0; i < n; ++i) {
                    enemies[static_cast<std::size_t>(i)]->SetPosition(moves.Enemy(i, s));
                    bullets[static_cast<std::size_t>(i)]->SetPosition(moves.Bullet(i, s));
                }
                physics.Step();
                ours += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            };
            auto runBare = [&] {
                auto t0 = Clock::now();
                for (int i = 0; i < n; ++i) {
                    place(bareEnemies[static_cast<std::size_t>(i)],
                          moves.Enemy(i, s) + Engine::Vector3{0, 1, 0});
                    place(bareBullets[static_cast<std::size_t>(i)], moves.Bullet(i, s));
                }
                bare.Step();
                lib += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            };
            // Which side goes first alternates, so that neither gains from the caches the
            // other one warmed or cooled.
            if (s % 2) {
                runOurs();
                runBare();
            } else {
                runBare();
                runOurs();
            }
            ++steps;
        }
        state.SetIterationTime(ours / steps / 1e6);
    }
    state.counters["ours_us"] = ours / steps;
    state.counters["bare_us"] = lib / steps;
    state.counters["ratio_to_bare"] = ours / lib;
    state.counters["touching_per_step"] = static_cast<double>(bare.touching) / steps;
}

// Detour's demo avoidance values for the Low quality the enemies use.
dtObstacleAvoidanceParams LowAvoidance() {
    dtObstacleAvoidanceParams p{};
    p.velBias = 0.4f;
    p.weightDesVel = 2.0f;
    p.weightCurVel = 0.75f;
    p.weightSide = 0.75f;
    p.weightToi = 2.5f;
    p.horizTime = 2.5f;
    p.gridSize = 33;
    p.adaptiveDivs = 5, p.adaptiveRings = 2, p.adaptiveDepth = 1;
    return p;
}

void BM_NavLayer(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine::Engine engine(7);
    Engine::SceneObject& ground = engine.CreateObject("Ground");
    ground.AddComponent<Engine::NavMeshSurface>().extraGeometry.AddGround({0, 0, 0}, 100, 140);
    ground.GetComponent<Engine::NavMeshSurface>()->BuildNavMesh();
    Engine::NavSystem& nav = Engine::NavSystem::Of(engine);
    Engine::Random r(5);
    std::vector<Engine::Vector3> starts;
    for (int i = 0; i < n; ++i)
        starts.push_back({r.Range(-45.0f, 45.0f), 0, r.Range(12.0f, 68.0f)});
    for (const Engine::Vector3& at : starts) {
        Engine::SceneObject& o = engine.CreateObject("Agent");
        o.transform().SetPosition(at);
        auto& a = o.AddComponent<Engine::NavMeshAgent>();
        a.obstacleAvoidance = Engine::AvoidanceQuality::Low;
        a.SetDestination(kPlayerSpot);
    }
    nav.Update(0);  // joins

    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), dtFreeCrowd);
    crowd->init(2048, 1.0f, nav.mesh()->Internals().mesh.get());
    dtObstacleAvoidanceParams low = LowAvoidance();
    crowd->setObstacleAvoidanceParams(1, &low);
    const float extents[3] = {4, 4, 4};
    auto nearest = [&](Engine::Vector3 p, float* out) {
        dtPolyRef ref = 0;
        crowd->getNavMeshQuery()->findNearestPoly(&p.x, extents, crowd->getFilter(0), &ref, out);
        return ref;
    };
    float goal[3];
    const dtPolyRef goalRef = nearest(kPlayerSpot, goal);
    std::vector<int> ids;
    for (const Engine::Vector3& at : starts) {
        dtCrowdAgentParams ap{};
        ap.radius = 0.5f;
        ap.height = 2.0f;
        ap.maxAcceleration = 8.0f;
        ap.maxSpeed = 3.5f;
        ap.collisionQueryRange = ap.radius * 12.0f;
        ap.pathOptimizationRange = ap.radius * 30.0f;
        ap.separationWeight = 2.0f;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS |
                         DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
        ap.obstacleAvoidanceType = 1;
        float p[3];
        nearest(at, p);
        int id = crowd->addAgent(p, &ap);
        crowd->requestMoveTarget(id, goalRef, goal);
        ids.push_back(id);
    }
    std::vector<Engine::Vector3> positions(static_cast<std::size_t>(n));

    double ours = 0, lib = 0;
    int steps = 0;
    for (auto _ : state) {
        for (int s = 0; s < LayerSteps(600); ++s) {  // 12 s of game time: into the crowding
            auto t0 = Clock::now();
            nav.Update(kFixed);
            auto t1 = Clock::now();
            crowd->update(kFixed, nullptr);
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const float* q = crowd->getAgent(ids[i])->npos;
                positions[i] = {q[0], q[1], q[2]};
            }
            benchmark::DoNotOptimize(positions.data());
            auto t2 = Clock::now();
            ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
            lib += std::chrono::duration<double, std::micro>(t2 - t1).count();
            ++steps;
        }
        state.SetIterationTime(ours / steps / 1e6);
    }
    state.counters["ours_us"] = ours / steps;
    state.counters["bare_us"] = lib / steps;
    state.counters["ratio_to_bare"] = ours / lib;
}

void LayerSizes(benchmark::internal::Benchmark* b) {
    if (Smoke())
        b->Arg(50);
    else
        for (int n : {200, 1000, 1600}) b->Arg(n);
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    // The games first, so that no other entry has warmed the process before them.
    for (int n : GameSizes())
        for (int p = 0; p < PhaseCount(); ++p) {
            std::string name = "GameScene/" + std::to_string(n) + "/" +
                               std::to_string(static_cast<int>(p * PhaseSeconds() * 1000)) + "ms";
            benchmark::RegisterBenchmark(name.c_str(), BM_GameScene, n, p)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("GameScene/scaling", BM_GameSceneScaling)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_PhysicsLayer", BM_PhysicsLayer)->Apply(LayerSizes);
    benchmark::RegisterBenchmark("BM_NavLayer", BM_NavLayer)->Apply(LayerSizes);
    benchmark::RegisterBenchmark("BM_PoolGetBullet", BM_PoolGetBullet)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
