// The runtime's bookkeeping: tag lookups and the main camera answer as a search of the scene
// would (roots in creation order, depth first, active objects of loaded scenes and the kept
// set) without one; delayed calls cancelled per component; and a pooled object handed out and
// taken back (activation, its delayed call, the cancellation) costs no allocation once warm.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object_storage.h"
#include "engine/render/render.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counting replacements of the global allocation functions. Inlined into the standard
// allocator at -O3, GCC 12 pairs their malloc/free with the built-in new/delete it sees there
// and warns of a mismatch that does not exist.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using namespace Engine;

std::string NameOf(const SceneObject* o) {
    return o ? o->name() : "-";
}

struct Step {
    const char* what;
    std::function<void(Engine::Engine&)> change;
    const char* expected;  // FindWithTag("Player") after the change
};

TEST(TagLookup, AnswersAsTheSceneSearchThroughEveryChange) {
    Engine::Engine engine;
    SceneObject& a = engine.CreateObject("A");
    SceneObject& holder = engine.CreateObject("Holder");
    SceneObject& b = engine.CreateObject("B", &holder);
    b.SetTag("Player");
    SceneObject& c = engine.CreateObject("C");
    c.SetTag("Player");
    const std::vector<Step> steps = {
        {"first in scene order", [](Engine::Engine&) {}, "B"},
        {"an earlier root takes the tag", [&](Engine::Engine&) { a.SetTag("Player"); }, "A"},
        {"deactivated", [&](Engine::Engine&) { a.SetActive(false); }, "B"},
        {"parent deactivated", [&](Engine::Engine&) { holder.SetActive(false); }, "C"},
        {"parent active again", [&](Engine::Engine&) { holder.SetActive(true); }, "B"},
        {"retagged away", [&](Engine::Engine&) { b.SetTag("Enemy"); }, "C"},
        {"destroyed: gone in the same frame", [&](Engine::Engine& e) { e.Destroy(c); }, "-"},
        {"kept across loads",
         [&](Engine::Engine& e) {
             e.Tick(0.02f);
             SceneObject& k = e.CreateObject("Kept");
             k.SetTag("Player");
             e.DontDestroyOnLoad(k);
         },
         "Kept"},
        {"active again, in a loaded scene before the kept set",
         [&](Engine::Engine&) { a.SetActive(true); }, "A"},
    };
    for (const Step& s : steps) {
        s.change(engine);
        const std::vector<SceneObject*> all = engine.FindGameObjectsWithTag("Player");
        EXPECT_EQ(NameOf(engine.FindWithTag("Player")), s.expected) << s.what;
        EXPECT_EQ(NameOf(all.empty() ? nullptr : all.front()), s.expected) << s.what;
    }
    EXPECT_EQ(NameOf(engine.FindWithTag("Enemy")), "B");
    EXPECT_EQ(engine.FindWithTag("Nobody"), nullptr);
    EXPECT_EQ(NameOf(engine.FindWithTag("Untagged")), "Holder");
}

TEST(MainCamera, FirstActiveEnabledCameraTaggedMainCameraWithoutAllocating) {
    Engine::Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    SceneObject& untagged = engine.CreateObject("Untagged Camera");
    untagged.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "a camera not tagged MainCamera is not the main one";

    SceneObject& first = engine.CreateObject("First");
    first.SetTag("MainCamera");
    Camera& firstCam = first.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &firstCam);

    const long before = g_allocations.load();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Camera::main(), &firstCam);
    EXPECT_EQ(g_allocations.load() - before, 0);

    firstCam.SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr) << "the only tagged camera is disabled";
    SceneObject& second = engine.CreateObject("Second");
    second.SetTag("MainCamera");
    Camera& secondCam = second.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &secondCam) << "the first usable one";
    firstCam.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &firstCam);
    first.SetActive(false);
    EXPECT_EQ(Camera::main(), &secondCam);
}

// A pooled object's component: it books its return when handed out and cancels it when taken
// back, like a bullet.
struct Pooled : Component {
    int backs = 0;
    int pings = 0;
    void OnEnable() override { Invoke("Back", 1.0f); }
    void OnDisable() override { CancelInvoke(); }
    void Back() { ++backs; }
    void Ping() { ++pings; }
    KV_OPERATIONS(Pooled, KV_OP(Pooled, Back), KV_OP(Pooled, Ping))
};

TEST(Invokes, CancellingAllVoidsOnlyThatComponentsEarlierCalls) {
    Engine::Engine engine;
    auto& a = engine.CreateObject("A").AddComponent<Pooled>();
    auto& b = engine.CreateObject("B").AddComponent<Pooled>();
    a.Invoke("Ping", 0.1f);
    a.InvokeRepeating("Ping", 0.0f, 0.05f);
    b.Invoke("Ping", 0.1f);
    a.CancelInvoke();
    EXPECT_FALSE(a.IsInvoking("Ping"));
    EXPECT_FALSE(a.IsInvoking("Back"));
    EXPECT_TRUE(b.IsInvoking("Ping"));
    a.Invoke("Ping", 0.1f);  // made after the cancellation: it runs
    EXPECT_TRUE(a.IsInvoking("Ping"));
    a.Invoke("Nope", 0.0f);
    engine.Advance(0.3f, 0.01f);
    EXPECT_EQ(a.pings, 1);
    EXPECT_EQ(b.pings, 1);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Error,
                                          "Trying to Invoke method: Nope couldn't be called."));
    engine.Advance(1.0f, 0.01f);
    EXPECT_EQ(a.backs, 0) << "cancelled";
    EXPECT_EQ(b.backs, 1);
}

TEST(SteadyFrames, PooledObjectHandedOutAndTakenBackAllocatesNothing) {
    Engine::Engine engine;
    SceneObject& bullet = engine.CreateObject("Bullet");
    engine.CreateObject("Trail", &bullet).AddComponent<Pooled>();
    auto& pooled = bullet.AddComponent<Pooled>();
    auto cycle = [&] {
        bullet.SetActive(false);
        engine.Tick(0.01f);
        bullet.SetActive(true);
        engine.Tick(0.01f);
    };
    for (int i = 0; i < 3; ++i) cycle();
    const long before = g_allocations.load();
    for (int i = 0; i < 20; ++i) cycle();
    EXPECT_EQ(g_allocations.load() - before, 0);
    engine.Advance(1.1f, 0.01f);
    EXPECT_EQ(pooled.backs, 1) << "only the last hand-out's return is still booked";
}

// A hit effect's parts: a component with state of its own, and a long-named child.
struct Spark : Component {
    std::string label = "spark";
    int awakes = 0, starts = 0;
    void Awake() override { ++awakes; }
    void Start() override { ++starts; }
};

// A template made and destroyed over and over takes up the storage of the clones that went:
// once warm it allocates nothing, and each clone is still a new object.
TEST(SteadyFrames, TemplateMadeAndDestroyedOverAndOverAllocatesNothing) {
    Engine::Engine engine;
    auto effect = MakeTemplate("HitEffectTemplate", [](SceneObject& root) {
        root.SetTag("Effect");
        root.AddComponent<Spark>().label += "s";
        root.AddComponent<ParticleRenderer>().Play();
        root.engine().CreateObject("Sparks of the effect", &root).AddComponent<Spark>();
    });
    std::vector<Ref<SceneObject>> earlier;
    auto cycle = [&](bool keep) {
        SceneObject& fx = engine.Instantiate(*effect, {1, 2, 3}, {});
        if (keep) earlier.emplace_back(&fx);
        engine.Destroy(fx);
        engine.Tick(0.01f);
    };
    for (int i = 0; i < 3; ++i) cycle(false);
    const long before = g_allocations.load();
    for (int i = 0; i < 20; ++i) cycle(false);
    if (ObjectStorage::KeepsBlocks()) {
        EXPECT_EQ(g_allocations.load() - before, 0);
    }

    for (int i = 0; i < 3; ++i) cycle(true);
    for (const auto& r : earlier) EXPECT_FALSE(r) << "a destroyed clone stays destroyed";
    SceneObject& fx = engine.Instantiate(*effect, {4, 5, 6}, {});
    EXPECT_EQ(fx.name(), "HitEffectTemplate(Clone)");
    EXPECT_EQ(fx.transform().position(), (Vector3{4, 5, 6}));
    EXPECT_TRUE(fx.activeSelf());
    EXPECT_EQ(engine.FindWithTag("Effect"), &fx);
    ASSERT_EQ(fx.components().size(), 2u);
    ASSERT_EQ(fx.transform().childCount(), 1);
    SceneObject& child = fx.transform().GetChild(0).gameObject();
    EXPECT_EQ(child.name(), "Sparks of the effect");
    EXPECT_EQ(child.transform().parent(), &fx.transform());
    EXPECT_EQ(child.tag(), "Untagged");
    EXPECT_EQ(child.transform().childCount(), 0);
    const Spark& spark = *fx.GetComponent<Spark>();
    EXPECT_EQ(spark.label, "sparks");
    engine.Tick(0.01f);
    EXPECT_EQ(spark.awakes, 1);
    EXPECT_EQ(spark.starts, 1);
    EXPECT_EQ(child.GetComponent<Spark>()->starts, 1);
    engine.Destroy(fx);
    engine.Tick(0.01f);
    EXPECT_EQ(engine.FindWithTag("Effect"), nullptr);
}

}  // namespace
