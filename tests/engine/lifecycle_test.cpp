/*
 * Runs small scenes through the engine and compares the exact order in which component hooks fire,
 * along with lookups, transforms, templates, time and random ranges. Most tests share a fixture
 * that owns an engine and a log; probes find that log through a global pointer and append
 * "id.hook" to it. Creation and activation hooks run inside the call that causes them, while
 * Start, Update and the end of destroyed objects need a Tick. A test therefore alternates calls,
 * ticks and comparisons, and clears the log when earlier entries would get in the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

using namespace Engine;

namespace {

// Points at the running fixture's log and is null otherwise, in which case probes record nothing.
std::vector<std::string>* g_log = nullptr;

struct Probe : Component {
    std::string id;
    explicit Probe(std::string i = "p") : id(std::move(i)) {}
    void Rec(const char* what) {
        if (g_log) g_log->push_back(id + "." + what);
    }
    void Awake() override { Rec("Awake"); }
    void OnEnable() override { Rec("OnEnable"); }
    void Start() override { Rec("Start"); }
    void Update() override { Rec("Update"); }
    void OnDisable() override { Rec("OnDisable"); }
    void OnDestroy() override { Rec("OnDestroy"); }
    void OnApplicationQuit() override { Rec("Quit"); }
    void Ping() { Rec("Ping"); }
    KV_OPERATIONS(Probe, KV_OP(Probe, Ping))
};

// Has no hooks and no operations, so it can be searched for or sit beside a probe without adding
// to the log.
struct Silent : Component {};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    // TearDown runs before the members are destroyed, so hooks fired while the engine goes down
    // find a null pointer and write nothing.
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
    Engine::Engine engine;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(EngineTest, HooksRunInOrderAndAddComponentAwakensInsideTheCall) {
    SceneObject& o = engine.CreateObject("A");
    o.AddComponent<Probe>("a");
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable"}));
    engine.Tick(0.016f);
    engine.Tick(0.016f);
    // Start comes once, right before the first Update, and not again in the second frame.
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));
    log.clear();
    engine.Destroy(o);
    EXPECT_TRUE(log.empty()) << "destruction waits for the end of the frame";
    engine.Tick(0.016f);
    // The object still gets its Update in the frame that removes it; OnDisable and OnDestroy
    // follow at the end.
    EXPECT_EQ(log, (Log{"a.Update", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, InactiveObjectDefersAwakeUntilActivatedAndDeactivationDisables) {
    SceneObject& parent = engine.CreateObject("P");
    SceneObject& child = engine.CreateObject("C", &parent);
    parent.SetActive(false);
    child.AddComponent<Probe>("c");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child.activeInHierarchy());
    // activeSelf is the object's own flag and stays true; only activeInHierarchy takes the
    // inactive parent into account.
    EXPECT_TRUE(child.activeSelf());
    parent.SetActive(true);
    EXPECT_EQ(log, (Log{"c.Awake", "c.OnEnable"}));
    log.clear();
    parent.SetActive(false);
    EXPECT_EQ(log, (Log{"c.OnDisable"}));
    engine.Tick(0.016f);
    EXPECT_EQ(log, (Log{"c.OnDisable"})) << "no Start or Update while inactive";
}

TEST_F(EngineTest, RefReadsEmptyAfterDestruction) {
    SceneObject& o = engine.CreateObject("A");
    Probe& p = o.AddComponent<Probe>();
    Ref<SceneObject> ro(&o);
    Ref<Probe> rp(&p);
    // A reference converts to one of the base type and follows the same component, so it empties
    // along with the others.
    Ref<Component> rc = rp;
    engine.Destroy(o);
    // Destroy only marks the object, so references stay valid until the end of the frame.
    EXPECT_TRUE(ro && rp && rc);
    engine.Tick(0.016f);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_EQ(rp.get(), nullptr);
#ifndef NDEBUG
    // Dereferencing what is gone stops with a message rather than reading through null.
    EXPECT_DEATH((void)*rp, "destroyed or unset");
    EXPECT_DEATH((void)*Ref<Probe>(), "destroyed or unset");
#endif
}

TEST_F(EngineTest, FindByNameTagTypeAndPaths) {
    SceneObject& a = engine.CreateObject("Root");
    SceneObject& b = engine.CreateObject("Child", &a);
    SceneObject& c = engine.CreateObject("Leaf", &b);
    c.SetTag("Player");
    c.AddComponent<Silent>();
    SceneObject& hidden = engine.CreateObject("Hidden", &a);
    hidden.AddComponent<Silent>();
    hidden.SetActive(false);

    EXPECT_EQ(engine.Find("Leaf"), &c);
    EXPECT_EQ(engine.Find("Hidden"), nullptr) << "find by name sees active objects only";
    EXPECT_EQ(engine.FindPath("Root/Hidden"), &hidden);
    EXPECT_EQ(engine.FindWithTag("Player"), &c);
    EXPECT_EQ(engine.FindObjectOfType<Silent>(), c.GetComponent<Silent>());
    // The flag decides whether inactive objects count: true finds the ones on Leaf and Hidden,
    // false only the one on Leaf.
    EXPECT_EQ(engine.FindObjectsOfType<Silent>(true).size(), 2u);
    EXPECT_EQ(engine.FindObjectsOfType<Silent>(false).size(), 1u);
    EXPECT_EQ(a.GetComponentInChildren<Silent>(), c.GetComponent<Silent>());
    EXPECT_EQ(a.GetComponentsInChildren<Silent>(true).size(), 2u);
    EXPECT_EQ(a.transform().Find("Child/Leaf"), &c.transform());
}

TEST_F(EngineTest, TransformWorldAndLocalPoseAndSiblings) {
    SceneObject& p = engine.CreateObject("P");
    p.transform().SetPosition({10, 0, 0});
    p.transform().SetRotation(Quaternion::AngleAxis(90, Vector3::up()));
    SceneObject& c = engine.CreateObject("C", &p);
    c.transform().SetLocalPosition({0, 0, 1});
    Vector3 w = c.transform().position();
    // A quarter turn about up carries local +z to world +x, so the child at local (0, 0, 1) stands
    // at (10, 0, 0) + (1, 0, 0) = (11, 0, 0).
    EXPECT_NEAR(w.x, 11, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    c.transform().SetPosition({10, 0, 5});
    // The way back: the world offset from the parent is (0, 0, 5), and undoing the quarter turn
    // gives local (-5, 0, 0).
    EXPECT_NEAR(c.transform().localPosition().x, -5, 1e-4);
    SceneObject& d = engine.CreateObject("D", &p);
    EXPECT_EQ(d.transform().GetSiblingIndex(), 1);
    d.transform().SetAsFirstSibling();
    EXPECT_EQ(&p.transform().GetChild(0), &d.transform());
    d.transform().SetAsLastSibling();
    EXPECT_EQ(&p.transform().GetChild(1), &d.transform());
    // The true argument keeps the world pose while the parent changes, so z is still 5 and the
    // local position is what gets recomputed.
    c.transform().SetParent(nullptr, true);
    EXPECT_NEAR(c.transform().position().z, 5, 1e-4);
}

TEST_F(EngineTest, TemplatesInstantiateWithCloneNameAndHooksInsideTheCall) {
    auto tmpl = MakeTemplate("Enemy", [](SceneObject& root) {
        root.AddComponent<Probe>("root");
        SceneObject& child = root.engine().CreateObject("Body", &root);
        child.AddComponent<Probe>("body");
    });
    SceneObject& inst = engine.Instantiate(*tmpl, Vector3{1, 2, 3}, Quaternion::identity());
    EXPECT_EQ(inst.name(), "Enemy(Clone)");
    EXPECT_EQ(inst.transform().position(), (Vector3{1, 2, 3}));
    // The hooks have already run when Instantiate returns, with the root's pair complete before
    // the child's begins.
    EXPECT_EQ(log, (Log{"root.Awake", "root.OnEnable", "body.Awake", "body.OnEnable"}));
    SceneObject& under = engine.Instantiate(*tmpl, &inst);
    EXPECT_EQ(under.transform().parent(), &inst.transform());
}

TEST_F(EngineTest, DelayedDestroyUsesGameTime) {
    SceneObject& o = engine.CreateObject("A");
    Ref<SceneObject> r(&o);
    engine.Destroy(o, 0.5f);
    engine.Advance(0.4f);
    EXPECT_TRUE(r);
    engine.time().timeScale = 0;
    engine.Advance(1.0f);
    EXPECT_TRUE(r) << "no game time passes at time scale 0";
    engine.time().timeScale = 1;
    // Game time now adds up to 0.4 + 0.2 = 0.6, past the 0.5 delay. The second spent at scale 0
    // counts for nothing.
    engine.Advance(0.2f);
    EXPECT_FALSE(r);
}

TEST_F(EngineTest, ComponentDestroyAlone) {
    SceneObject& o = engine.CreateObject("A");
    Probe& p = o.AddComponent<Probe>("x");
    o.AddComponent<Silent>();
    Ref<Probe> rp(&p);
    engine.Destroy(p);
    engine.Tick(0.01f);
    EXPECT_FALSE(rp);
    // Only Silent is left; the transform is not counted among the components.
    EXPECT_EQ(o.components().size(), 1u);
    EXPECT_EQ(log.back(), "x.OnDestroy");
}

TEST_F(EngineTest, DisabledComponentSkipsUpdateAndDefersStart) {
    SceneObject& o = engine.CreateObject("A");
    Probe& p = o.AddComponent<Probe>("a");
    p.SetEnabled(false);
    engine.Tick(0.01f);
    // Disabling before the first tick gives an OnDisable but no Start. Start stays owed and comes
    // after the next OnEnable, ahead of the first Update.
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.OnDisable"}));
    p.SetEnabled(true);
    engine.Tick(0.01f);
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(EngineTest, SendMessageCallsNamedOperations) {
    SceneObject& o = engine.CreateObject("A");
    o.AddComponent<Probe>("a");
    o.AddComponent<Silent>();
    log.clear();
    // One component that knows the operation is enough for true; Silent lacks it and does not
    // spoil the result.
    EXPECT_TRUE(o.SendMessage("Ping"));
    EXPECT_FALSE(o.SendMessage("Nope"));
    EXPECT_EQ(log, (Log{"a.Ping"}));
}

TEST_F(EngineTest, AnObjectDestroyedInItsCreationHookNeverStarts) {
    struct SelfRemoving : Probe {
        SelfRemoving() : Probe("s") {}
        void Awake() override {
            Probe::Awake();
            gameObject().engine().Destroy(gameObject());
        }
    };
    engine.CreateObject("Dup").AddComponent<SelfRemoving>();
    engine.Tick(0.01f);
    // The removal is only booked during Awake, so AddComponent still goes on to OnEnable. The tick
    // then ends the object with neither Start nor Update.
    EXPECT_EQ(log, (Log{"s.Awake", "s.OnEnable", "s.OnDisable", "s.OnDestroy"}));
}

TEST_F(EngineTest, QuitHooksRunOnce) {
    engine.CreateObject("A").AddComponent<Probe>("a");
    log.clear();
    engine.RunQuitHooks();
    engine.RunQuitHooks();
    EXPECT_EQ(log, (Log{"a.Quit"}));
}

TEST_F(EngineTest, ObjectsCreatedDuringUpdateStartNextFrame) {
    struct Spawner : Component {
        void Update() override {
            // Without this guard the second tick would spawn another object and add its Awake and
            // OnEnable to the log.
            if (!spawned) {
                spawned = true;
                gameObject().engine().CreateObject("New").AddComponent<Probe>("n");
            }
        }
        bool spawned = false;
    };
    engine.CreateObject("S").AddComponent<Spawner>();
    engine.Tick(0.01f);
    // The new object awakens inside the Update that makes it, but is not started in that same
    // frame.
    EXPECT_EQ(log, (Log{"n.Awake", "n.OnEnable"}));
    engine.Tick(0.01f);
    EXPECT_EQ(log, (Log{"n.Awake", "n.OnEnable", "n.Start", "n.Update"}));
}

TEST(EngineIsolation, StaticsAndObjectsDoNotLeakBetweenEngines) {
    struct Counter {
        int n = 0;
    };
    {
        Engine::Engine e;
        e.Static<Counter>().n = 5;
        e.CreateObject("A");
    }
    // Made after the first engine is gone. Its Counter starts afresh at 0 instead of showing the
    // 5, because statics belong to an engine and not to the process.
    Engine::Engine e2;
    EXPECT_EQ(e2.Static<Counter>().n, 0);
    EXPECT_EQ(e2.ObjectCount(), 0u);
}

TEST(EngineTime, FixedStepsTimeScaleAndUnscaledTime) {
    Engine::Engine e;
    int steps = 0;
    e.AddFixedStepHook([&] { ++steps; });
    e.Tick(0.1f);
    // 0.1 s gives five steps, so a fixed step is 0.02 s.
    EXPECT_EQ(steps, 5);
    e.time().timeScale = 0;
    e.Tick(0.1f);
    EXPECT_EQ(steps, 5);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.0f);
    EXPECT_FLOAT_EQ(e.time().unscaledDeltaTime, 0.1f);
    // Both ticks count here, 0.1 + 0.1, while scaled time below stays at 0.1 because the second
    // tick ran at scale 0.
    EXPECT_NEAR(e.time().unscaledTime, 0.2, 1e-6);
    EXPECT_NEAR(e.time().time, 0.1, 1e-6);
    e.time().timeScale = 0.5f;
    e.Tick(0.08f);
    // 0.08 s at half speed is 0.04 s of game time, two more steps on top of the five.
    EXPECT_EQ(steps, 7);
}

TEST(EngineRandom, RangesAndSeeding) {
    Random a(42), b(42);
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 2000; ++i) {
        int v = a.Range(0, 3);
        ASSERT_EQ(v, b.Range(0, 3));
        ASSERT_GE(v, 0);
        // The integer range leaves out its upper end, so 0, 1 and 2 are the possible values; the
        // float range below includes both ends.
        ASSERT_LT(v, 3);
        sawMin |= v == 0;
        sawMaxMinusOne |= v == 2;
        float f = a.Range(1.0f, 2.0f);
        // The result is dropped on purpose: b has to make the same draws as a, or the integer
        // comparison in the next round would be out of step.
        b.Range(1.0f, 2.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    // Equal bounds would leave a half-open range empty; the call returns the bound itself.
    EXPECT_EQ(a.Range(5, 5), 5);

    // The first draw of this seed is the generator's top value: the float range gives its
    // upper end exactly, also where min + (max - min) rounds past or short of it.
    constexpr std::uint32_t kTopFirstDraw = 14784396u;
    struct Ends {
        float lo, hi;
    };
    for (Ends e : {Ends{-5.0f, -1.6f}, Ends{-0.3f, 0.1f}, Ends{1.1f, 3.3f}, Ends{0, 1}}) {
        SCOPED_TRACE(std::to_string(e.lo) + ".." + std::to_string(e.hi));
        // A new generator for each pair, since only the first draw of this seed is the top value.
        Random top(kTopFirstDraw);
        EXPECT_EQ(top.Range(e.lo, e.hi), e.hi);
    }
}

TEST_F(EngineTest, DestroyingAParentEndsItsWholeTree) {
    SceneObject& root = engine.CreateObject("Root");
    root.AddComponent<Probe>("root");
    SceneObject& child = engine.CreateObject("Child", &root);
    child.AddComponent<Probe>("child");
    SceneObject& leaf = engine.CreateObject("Leaf", &child);
    leaf.AddComponent<Probe>("leaf");
    Ref<SceneObject> rc(&child), rl(&leaf);
    engine.Tick(0.01f);
    log.clear();
    engine.Destroy(root);
    engine.Tick(0.01f);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rl);
    EXPECT_EQ(engine.ObjectCount(), 0u);
    // All updates of the frame finish before anything is torn down. The tree then goes from parent
    // to child, each object getting OnDisable and OnDestroy together before the next one's turn.
    EXPECT_EQ(log,
              (Log{"root.Update", "child.Update", "leaf.Update", "root.OnDisable", "root.OnDestroy",
                   "child.OnDisable", "child.OnDestroy", "leaf.OnDisable", "leaf.OnDestroy"}));
    log.clear();
    engine.Tick(0.01f);
    EXPECT_TRUE(log.empty()) << "nothing of the destroyed tree runs any more";
}
