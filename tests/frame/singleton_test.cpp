/*
 * Checks how Singleton finds, creates, keeps and gives up its one registered component, and how
 * DontDestroyOnLoad differs by keeping every copy. Small scenes are registered by name, and Load
 * requests one and ticks once, so that the creation hooks and queued destruction have run before
 * the asserts. GetInstance takes no engine argument and works through state held per type, so the
 * tests also check that this state starts afresh with a new engine.
 */
#include "game/frame/singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

struct Cache : Assets::Scripts::Singleton<Cache> {
    int ownSetupRuns = 0;
    void Awake() override {
        // Control comes back here even when the base hook has turned this copy away, so reaching
        // the next line does not mean that this is the registered copy.
        Singleton<Cache>::Awake();
        ++ownSetupRuns;  // runs on every copy, also one about to be destroyed
    }
};
struct Other : Assets::Scripts::Singleton<Other> {};

// Asks for the Cache from its own creation hook, before the scene's Cache has run its hook.
struct EarlyAsker : Engine::Component {
    Cache* got = nullptr;
    void Awake() override { got = Cache::GetInstance(); }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("Empty", [](Engine::Engine& e) { e.CreateObject("Nothing"); });
        engine.RegisterScene("WithCache", [](Engine::Engine& e) {
            // The asker has to be created before the Cache. In the other order the Cache would
            // register first and the search for an unregistered scene copy would not be exercised.
            e.CreateObject("Asker").AddComponent<EarlyAsker>();
            e.CreateObject("SceneCache").AddComponent<Cache>();
        });
        engine.RegisterScene("Kept", [](Engine::Engine& e) {
            e.CreateObject("Keeper").AddComponent<DontDestroyOnLoad>();
        });
    }
    void Load(const char* name) {
        engine.LoadScene(name);
        engine.Tick(0.02f);
    }
    Engine::Engine engine;
};

TEST_F(SingletonTest, GetInstanceCreatesOneObjectNamedAfterTheTypeThatSurvivesLoads) {
    Load("Empty");
    std::size_t before = engine.ObjectCount();
    Cache* c = Cache::GetInstance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->gameObject().name(), "Cache");
    EXPECT_EQ(c->gameObject().components().size(), 1u);
    EXPECT_EQ(engine.ObjectCount(), before + 1);
    EXPECT_EQ(Cache::GetInstance(), c);
    EXPECT_EQ(engine.ObjectCount(), before + 1) << "a second call creates nothing";
    Load("Empty");
    EXPECT_EQ(Cache::GetInstance(), c);
}

TEST_F(SingletonTest, FindsTheSceneCopyEvenBeforeItsCreationHookRan) {
    Load("WithCache");
    auto* asker = engine.Find("Asker")->GetComponent<EarlyAsker>();
    Cache* sceneCache = engine.Find("SceneCache")->GetComponent<Cache>();
    EXPECT_EQ(asker->got, sceneCache);
    EXPECT_EQ(engine.Find("Cache"), nullptr) << "nothing was created";
    EXPECT_TRUE(sceneCache->gameObject().IsKeptAcrossLoads())
        << "its hook then keeps it across loads";
}

TEST_F(SingletonTest, ReloadedSceneCopyDestroysItselfAndRegistrationStays) {
    Load("WithCache");
    Cache* first = Cache::GetInstance();
    engine.LoadScene("WithCache");
    engine.Tick(0.02f);
    auto all = engine.FindObjectsOfType<Cache>();
    ASSERT_EQ(all.size(), 1u) << "the copy is gone by the end of the frame";
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(Cache::GetInstance(), first);
    // The reloaded scene's asker gets the kept instance, not the unregistered copy standing in its
    // own scene.
    EXPECT_EQ(engine.Find("Asker")->GetComponent<EarlyAsker>()->got, first);
}

TEST_F(SingletonTest, SubclassSetupRunsInEveryCaseOfTheBaseHook) {
    Load("WithCache");
    Cache* first = Cache::GetInstance();
    EXPECT_EQ(first->ownSetupRuns, 1);
    // Held by Ref, because the tick below destroys the copy and a plain pointer could not tell
    // that it is gone.
    Engine::Ref<Cache> copy = &engine.CreateObject("Copy").AddComponent<Cache>();
    EXPECT_EQ(copy->ownSetupRuns, 1) << "a turned-away copy still ran its own steps";
    engine.Tick(0.02f);
    EXPECT_FALSE(copy);
}

TEST_F(SingletonTest, DestroyedRegistrationCountsAsAbsent) {
    Load("Empty");
    Cache* first = Cache::GetInstance();
    engine.Destroy(first->gameObject());
    engine.Tick(0.02f);
    // The new component may land at the address of the freed one, so comparing second with first
    // would prove nothing.
    Cache* second = Cache::GetInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine.FindObjectsOfType<Cache>().size(), 1u);
}

TEST_F(SingletonTest, AfterQuitHookGetInstanceGivesNoneForThatTypeOnly) {
    Load("Empty");
    Cache* c = Cache::GetInstance();
    engine.RunQuitHooks();
    std::size_t before = engine.ObjectCount();
    EXPECT_EQ(Cache::GetInstance(), nullptr);
    EXPECT_TRUE(Engine::Ref<Cache>(c)) << "the registered component itself is left alone";
    EXPECT_EQ(engine.ObjectCount(), before);
    Other* o = Other::GetInstance();
    ASSERT_NE(o, nullptr) << "statics are per type";
    EXPECT_EQ(o->gameObject().name(), "Other");
}

TEST(SingletonStatics, ResetWithEachEngine) {
    {
        // Both engines share the per-type state, so the inner scope ends the first before the
        // second is built.
        Engine::Engine first;
        ASSERT_NE(Cache::GetInstance(), nullptr);
        first.RunQuitHooks();
        EXPECT_EQ(Cache::GetInstance(), nullptr);
    }
    Engine::Engine second;
    EXPECT_NE(Cache::GetInstance(), nullptr);
}

TEST_F(SingletonTest, DontDestroyOnLoadKeepsEveryCopy) {
    // Three loads add three keepers and none gives way to another. The load of Empty then shows
    // that they outlive their scene.
    for (int i = 0; i < 3; ++i) Load("Kept");
    Load("Empty");
    EXPECT_EQ(engine.FindObjectsOfType<DontDestroyOnLoad>().size(), 3u);
}

TEST(SimpleTypeName, DropsNamespacesAndTemplateArguments) {
    EXPECT_EQ(Assets::Scripts::SimpleName("Assets::Scripts::CachingManager"), "CachingManager");
    // The template arguments have to go before the last "::" is looked for, or this input would
    // give "D>" instead of "B".
    EXPECT_EQ(Assets::Scripts::SimpleName("A::B<C::D>"), "B");
    EXPECT_EQ(Assets::Scripts::SimpleName("Plain"), "Plain");
}

}  // namespace
