// Who may touch the engine: its bookkeeping hooks are closed to components and game code
// (only the object classes reach them), and in a debug build a call from a thread other
// than the one that made the engine stops the program instead of racing with the frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "engine/core/engine.h"

using namespace Engine;

namespace {

// Each concept holds when code outside the runtime's object classes can make the call.
template <class E>
concept CanTick = requires(E& e) {
    e.Tick(0.0f);
};
template <class E>
concept CanAttach = requires(E& e, Component& c) {
    // Because e has a template parameter's type, a member that is closed to this code makes the
    // concept false instead of breaking the build. Arguments that don't fit do the same, so they
    // have to follow the hook's parameter list.
    e.OnComponentAttached(c);
};
template <class E>
concept CanActivate = requires(E& e, SceneObject& o) {
    e.OnActiveChanged(o, true);
};
template <class E>
concept CanEnable = requires(E& e, Component& c) {
    e.OnEnabledChanged(c, true);
};
template <class E>
concept CanAddInvoke = requires(E& e, Component& c) {
    e.AddInvoke(c, std::string(), nullptr, 0.0f, -1.0f);
};
template <class E>
concept CanCancelInvoke = requires(E& e, Component& c) {
    e.CancelInvoke(c, "", true);
};
template <class E>
concept CanAskInvoking = requires(const E& e, const Component& c) {
    e.IsInvoking(c, "");
};
template <class E>
concept CanIndexTag = requires(E& e, SceneObject& o) {
    e.IndexTag(o, "", "Player");
};
// The internals class is the parameter here, so that access to its member is what gets tested when
// the concept is evaluated.
template <class I>
concept CanUseInternals = requires(Engine::Engine& e, Component& c) {
    I::ComponentAttached(e, c);
};

// The positive control: if the concepts were false for every engine, the negated checks below
// would hold without proving anything.
static_assert(CanTick<Engine::Engine>, "the public surface answers these checks");
static_assert(!CanAttach<Engine::Engine>);
static_assert(!CanActivate<Engine::Engine>);
static_assert(!CanEnable<Engine::Engine>);
static_assert(!CanAddInvoke<Engine::Engine>);
static_assert(!CanCancelInvoke<Engine::Engine>);
static_assert(!CanAskInvoking<Engine::Engine>);
static_assert(!CanIndexTag<Engine::Engine>);
static_assert(!CanUseInternals<EngineInternals>);

// Ping is registered as an operation so that the Invoke row below has a method name to book.
struct Silent : Component {
    void Ping() {}
    KV_OPERATIONS(Silent, KV_OP(Silent, Ping))
};

}  // namespace

#ifndef NDEBUG
TEST(EngineThread, UseFromAnotherThreadStopsADebugBuild) {
    // In this style the child process runs the test again from its start instead of continuing
    // from a bare fork, which suits a statement that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void(Engine::Engine&, SceneObject&, Silent&)> call;
    };
    const Case cases[] = {
        {"Tick", [](Engine::Engine& e, SceneObject&, Silent&) { e.Tick(0.02f); }},
        {"CreateObject", [](Engine::Engine& e, SceneObject&, Silent&) { e.CreateObject("x"); }},
        {"Destroy", [](Engine::Engine& e, SceneObject& o, Silent&) { e.Destroy(o); }},
        {"LoadScene", [](Engine::Engine& e, SceneObject&, Silent&) { e.LoadScene("Menu"); }},
        {"AddLateHook", [](Engine::Engine& e, SceneObject&, Silent&) { e.AddLateHook([] {}); }},
        {"SetActive", [](Engine::Engine&, SceneObject& o, Silent&) { o.SetActive(false); }},
        {"SetTag", [](Engine::Engine&, SceneObject& o, Silent&) { o.SetTag("Player"); }},
        {"enabled", [](Engine::Engine&, SceneObject&, Silent& c) { c.SetEnabled(false); }},
        {"Invoke", [](Engine::Engine&, SceneObject&, Silent& c) { c.Invoke("Ping", 1.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine is built inside the statement, so the child's own test thread is the one that
        // made it and the setup calls and first Tick are on the right thread. Only the row's call
        // runs on the second thread. The join keeps the captured locals alive meanwhile. If the
        // call returned normally, the statement would finish and the expectation would fail.
        EXPECT_DEATH(
            {
                Engine::Engine engine;
                engine.RegisterScene("Menu", [](Engine::Engine&) {});
                SceneObject& o = engine.CreateObject("Host");
                Silent& s = o.AddComponent<Silent>();
                engine.Tick(0.02f);
                std::thread([&] { c.call(engine, o, s); }).join();
            },
            "off the thread that made it");
    }
}
#endif
