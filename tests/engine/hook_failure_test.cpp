// A hook that throws, whatever it throws, is written to the console as one error line that
// names the hook, the component type and the object path, and the next object's hook still
// runs in the same pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"
#include "engine/routine/routine.h"
#include "engine/ui/controls.h"

using namespace Engine;

namespace {

// Std carries a message that ends up in the error line. The other two have none, so the line names
// their type instead: one is a class, the other a plain int.
enum class Kind { Std, NotStd, Int };
struct Grievance {};  // not derived from std::exception

[[noreturn]] void Throw(Kind kind) {
    switch (kind) {
        case Kind::Std:
            throw std::runtime_error("the turret jammed");
        case Kind::NotStd:
            throw Grievance{};
        case Kind::Int:
            throw 7;
    }
    // Reached only by a value outside the enum. It keeps the noreturn promise, since returning
    // from such a function is undefined.
    throw 0;
}

// Records every hook it gets as "<object>.<hook>"; the one named in `failIn` throws instead.
struct Probe : Component {
    // Both pointers are set after AddComponent returns. That works because the object is inactive
    // at that moment; on an active one Awake would run inside the call and Hook would push through
    // null.
    std::vector<std::string>* log = nullptr;
    Signal<>* event = nullptr;
    std::string failIn;
    Kind kind = Kind::Std;

    void Hook(const char* hook) {
        // The throw comes before the push, so a failing hook leaves no entry of its own in the
        // log.
        if (failIn == hook) Throw(kind);
        log->push_back(name() + "." + hook);
    }
    Routine Step() {
        // The wait moves the hook into a later resumption, so a throw there comes from a routine
        // step and not from within Start.
        co_await Wait::NextFrame{};
        Hook("routine");
    }
    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override {
        // The delayed call and the routine are booked before Start's own hook, so they are in
        // place even in the row where Start throws. The name "Fire" is what the error line quotes.
        Invoke(
            "Fire", [this] { Hook("Invoke"); }, 0);
        StartRoutine(Step());
        Hook("Start");
    }
    void Update() override {
        // Only Bad has an event, so the listeners run inside Bad's Update, which is the hook their
        // error line names. No more raises are made once the log holds 64 entries.
        if (event && log->size() < 64) event->Raise();
        Hook("Update");
    }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }
};

}  // namespace

// Every row runs with every kind of exception, 12 x 3 = 36 runs, each with a fresh engine, log and
// event.
TEST(HookFailures, AreReportedWithWhereTheyHappenedAndTheNextObjectGoesOn) {
    // The hook of World/Bad that throws, and its error line up to the exception's text.
    const std::string probe = " of (anonymous namespace)::Probe on \"World/Bad\" failed: ";
    // The first column is compared with the hook names in Probe. "listener" and "onClick" match
    // none of them, so in those rows the probe never throws and the lambdas below do.
    const std::string rows[][2] = {
        {"Awake", "Awake" + probe},
        {"OnEnable", std::string("OnEnable") + probe},
        {"Start", std::string("Start") + probe},
        {"Update", std::string("Update") + probe},
        {"FixedUpdate", std::string("FixedUpdate") + probe},
        {"LateUpdate", std::string("LateUpdate") + probe},
        {"OnDisable", std::string("OnDisable") + probe},
        {"OnDestroy", std::string("OnDestroy") + probe},
        {"Invoke", std::string("Invoke 'Fire'") + probe},
        {"routine", std::string("A routine step") + probe},
        {"listener", std::string("A listener called from Update") + probe},
        {"onClick", "A listener called from onClick of Engine::Button on \"World/Bad\" failed: "},
    };
    const std::pair<Kind, std::string> kinds[] = {
        {Kind::Std, "the turret jammed"},
        {Kind::NotStd, "an exception of type (anonymous namespace)::Grievance"},
        {Kind::Int, "an exception of type int"},
    };
    for (const auto& [failIn, prefix] : rows)
        for (const auto& [kind, text] : kinds) {
            SCOPED_TRACE(failIn + " / " + text);
            std::vector<std::string> log;
            // Log and event live outside the engine's scope because the probes point to them until
            // the engine is gone, and the log is read after that.
            Signal<> event;
            {
                Engine::Engine engine;
                SceneObject& world = engine.CreateObject("World");
                world.SetActive(false);  // both objects wake in one pass
                SceneObject& bad = engine.CreateObject("Bad", &world);
                SceneObject& good = engine.CreateObject("Good", &world);
                for (SceneObject* o : {&bad, &good}) {
                    Probe& p = o->AddComponent<Probe>();
                    p.log = &log;
                    p.kind = kind;
                    if (o == &bad) {
                        p.failIn = failIn;
                        p.event = &event;
                    }
                }
                // The init captures give the lambda its own copies of the structured bindings.
                // This listener is subscribed ahead of the harmless one, whose entry then shows
                // that the raise went on past the failure.
                event.Subscribe([&, failIn = failIn, kind = kind] {
                    if (failIn == "listener") Throw(kind);
                });
                event.Subscribe([&] { log.push_back("Good.listener"); });
                Button& button = bad.AddComponent<Button>();
                button.onClick.AddPersistentListener("Bad.Fail", [&, failIn = failIn, kind = kind] {
                    if (failIn == "onClick") Throw(kind);
                });
                button.onClick.AddListener([&] { log.push_back("Good.onClick"); });

                world.SetActive(true);
                // One tick is not enough: the routine that Start begins waits for the next frame
                // before it reaches its hook.
                for (int i = 0; i < 3; ++i) engine.Tick(0.02f);
                button.Click();
                // Deactivating first runs OnDisable on both objects while they still exist.
                // Destroy only books the removal, so OnDestroy needs the tick after it.
                world.SetActive(false);
                engine.Destroy(world);
                engine.Tick(0.02f);

                EXPECT_TRUE(engine.console().Contains(LogLevel::Error, prefix + text))
                    << (engine.console().Lines().empty() ? "no line"
                                                         : engine.console().Lines()[0].text);
            }
            const std::string next =
                std::string("Good.") + (failIn == "routine" ? "routine" : failIn);
            // For "Awake" this looks for "Good.Awake". Bad's entries begin with "Bad." and cannot
            // satisfy it.
            EXPECT_NE(std::find(log.begin(), log.end(), next), log.end()) << next << " never ran";
        }
}
