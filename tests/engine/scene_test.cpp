/*
 * Checks loading, replacing and unloading scenes, and which scene an object belongs to. The
 * fixture registers builder functions under the names A, B and C; a load call only asks for a
 * scene, and a following tick runs its builder and makes it loaded. That is why expectations about
 * loaded scenes, found objects and finished operations come after a tick. Requests that cannot be
 * met give a null operation.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"

using namespace Engine;

namespace {
struct Marker : Component {
    static inline int awakeCount = 0;
    void Awake() override { ++awakeCount; }
};
struct Finder : Component {
    bool sawMarker = false;
    void Awake() override { sawMarker = gameObject().engine().Find("Marker") != nullptr; }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static and outlives each fixture, so without this reset counts from
        // earlier tests would carry over.
        Marker::awakeCount = 0;
        engine.RegisterScene("A", [](Engine::Engine& e) {
            // Finder is created ahead of Marker, so its Awake can see Marker only if hooks wait
            // until the whole builder has run.
            e.CreateObject("Finder").AddComponent<Finder>();
            e.CreateObject("Marker").AddComponent<Marker>();
        });
        engine.RegisterScene("B", [](Engine::Engine& e) { e.CreateObject("BObj"); });
        engine.RegisterScene("C", [](Engine::Engine& e) { e.CreateObject("CObj"); });
    }
    Engine::Engine engine;
};
}  // namespace

TEST_F(SceneTest, ImmediateLoadTakesEffectNextFrameAndBuildsBeforeHooks) {
    engine.LoadScene("A");
    EXPECT_FALSE(engine.IsSceneLoaded("A"));
    engine.Tick(0.01f);
    EXPECT_TRUE(engine.IsSceneLoaded("A"));
    EXPECT_EQ(engine.GetActiveScene().name(), "A");
    auto* f = engine.Find("Finder")->GetComponent<Finder>();
    EXPECT_TRUE(f->sawMarker) << "every object exists before the first creation hook runs";
}

TEST_F(SceneTest, SingleLoadReplacesScenesButKeepsKeptObjects) {
    engine.LoadScene("A");
    engine.Tick(0.01f);
    SceneObject& kept = engine.CreateObject("Kept");
    engine.DontDestroyOnLoad(kept);
    engine.LoadScene("B");
    engine.Tick(0.01f);
    EXPECT_FALSE(engine.IsSceneLoaded("A"));
    EXPECT_EQ(engine.Find("Marker"), nullptr);
    EXPECT_NE(engine.Find("Kept"), nullptr);
    // The kept object reports a scene name of its own, and that scene is left out of the count of
    // 2 below, which is B and C.
    EXPECT_EQ(engine.Find("Kept")->sceneName(), "DontDestroyOnLoad");
    engine.LoadScene("C", LoadSceneMode::Additive);
    engine.Tick(0.01f);
    EXPECT_TRUE(engine.IsSceneLoaded("B"));
    EXPECT_TRUE(engine.IsSceneLoaded("C"));
    EXPECT_EQ(engine.GetActiveScene().name(), "B") << "an additive load keeps the active scene";
    EXPECT_EQ(engine.sceneCount(), 2);
}

TEST_F(SceneTest, AsyncLoadHoldsAtPointNineUntilActivationAllowed) {
    auto op = engine.LoadSceneAsync("B");
    ASSERT_TRUE(op);
    op->allowSceneActivation = false;
    for (int i = 0; i < 5; ++i) engine.Tick(0.01f);
    // The loop gives the load five ticks, yet it holds at 0.9 and unfinished while the flag is
    // false; one tick after the flag is set completes it.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_FALSE(engine.IsSceneLoaded("B"));
    op->allowSceneActivation = true;
    engine.Tick(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(engine.IsSceneLoaded("B"));
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
}

TEST_F(SceneTest, UnknownSceneAndUnloadRules) {
    EXPECT_EQ(engine.LoadSceneAsync("Nope"), nullptr);
    // The unknown name is reported once; the equality also requires that nothing was logged before
    // it.
    EXPECT_TRUE(engine.console().Lines().size() == 1);
    engine.LoadScene("B");
    engine.Tick(0.01f);
    EXPECT_EQ(engine.UnloadSceneAsync("B"), nullptr) << "the only loaded scene cannot be unloaded";
    EXPECT_EQ(engine.UnloadSceneAsync("Zzz"), nullptr);
    engine.LoadScene("C", LoadSceneMode::Additive);
    engine.Tick(0.01f);
    auto op = engine.UnloadSceneAsync("C");
    ASSERT_TRUE(op);
    // With B still loaded the unload is accepted, but the operation finishes only on the next
    // tick.
    EXPECT_FALSE(op->IsDone());
    engine.Tick(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(engine.IsSceneLoaded("C"));
    EXPECT_EQ(engine.Find("CObj"), nullptr);
}

TEST_F(SceneTest, LoadingTheSameSceneAgainBuildsFreshObjects) {
    engine.LoadScene("A");
    engine.Tick(0.01f);
    engine.LoadScene("A");
    engine.Tick(0.01f);
    // Two awakenings with one surviving Marker show that the second load built a new object and
    // removed the old one.
    EXPECT_EQ(Marker::awakeCount, 2);
    EXPECT_EQ(engine.FindObjectsOfType<Marker>().size(), 1u);
}

// An object re-parented into another scene belongs to that scene with everything below it, so
// unloading its first scene leaves the whole moved tree alive, found, and in the new scene.
TEST_F(SceneTest, AMovedTreeBelongsToItsNewSceneAfterTheOldOneIsUnloaded) {
    engine.LoadScene("B");
    engine.LoadScene("C", LoadSceneMode::Additive);
    engine.Tick(0.01f);
    SceneObject& inC = *engine.Find("CObj");
    engine.SetActiveScene("B");
    SceneObject& moved = engine.CreateObject("Moved");
    SceneObject& child = engine.CreateObject("Child", &moved);
    SceneObject& grandchild = engine.CreateObject("Grandchild", &child);
    child.SetTag("Carried");  // the one carrier of each tag: the tag search's shortest way
    grandchild.SetTag("CarriedDeeper");
    // Only the root is re-parented; child and grandchild must change scene through it.
    moved.transform().SetParent(&inC.transform());
    ASSERT_NE(engine.UnloadSceneAsync("B"), nullptr);
    engine.Tick(0.01f);
    ASSERT_FALSE(engine.IsSceneLoaded("B"));
    EXPECT_EQ(engine.FindWithTag("Carried"), &child);
    EXPECT_EQ(engine.FindWithTag("CarriedDeeper"), &grandchild);
    for (const SceneObject* o : {&moved, &child, &grandchild}) EXPECT_EQ(o->sceneName(), "C");
    // A tree made a root again stays in the scene it was moved to.
    child.transform().SetParent(nullptr);
    EXPECT_EQ(grandchild.sceneName(), "C");
    EXPECT_EQ(engine.FindWithTag("CarriedDeeper"), &grandchild);
}
