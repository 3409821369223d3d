/*
 * Checks how coroutine routines and tasks are started, resumed, stopped and reported, by driving
 * an engine by hand. A test starts a coroutine on a component, steps time with Tick or Advance,
 * then reads what the coroutine left behind: entries in a shared list, captured locals, the
 * scheduler or the console. Waiting coroutines resume inside those stepping calls, so the number
 * of ticks before an expectation is part of what is being tested.
 */
#include "engine/routine/routine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/routine/task.h"

using namespace Engine;

namespace {

struct Host : Component {
    std::vector<std::string> steps;
    Routine Steps() {
        steps.push_back("first");
        co_await Wait::NextFrame{};
        steps.push_back("second");
        co_await Wait::Seconds{0.5f};
        steps.push_back("after-0.5s");
    }
    Routine Realtime() {
        co_await Wait::Realtime{0.1f};
        steps.push_back("real");
    }
    Routine Fails() {
        co_await Wait::NextFrame{};
        throw std::runtime_error("boom");
    }
    Routine Child() {
        co_await Wait::NextFrame{};
        co_await Wait::NextFrame{};
        steps.push_back("child-done");
    }
    Routine Parent() {
        steps.push_back("parent-start");
        co_await Child();
        steps.push_back("parent-after-child");
    }
    Routine Grandparent() {
        steps.push_back("grand-start");
        co_await Parent();
        steps.push_back("grand-after-parent");
    }
    // The by-value parameter is kept in the coroutine frame for as long as the frame exists, so
    // the pointer's use count tells a test whether the frame has been freed.
    Routine Holding([[maybe_unused]] std::shared_ptr<int> held) {
        while (true) co_await Wait::NextFrame{};
    }
    Routine Forever() {
        while (true) {
            co_await Wait::NextFrame{};
            steps.push_back("tick");
        }
    }
};

class RoutineTest : public ::testing::Test {
protected:
    // The namespace and the class share a name, so the qualified form is needed under the using
    // directive. It must also stay the first member: obj and host are initialised from it, in
    // declaration order.
    Engine::Engine engine;
    SceneObject& obj = engine.CreateObject("Host");
    Host& host = obj.AddComponent<Host>();
};

Task<int> AnswerLater() {
    co_await Wait::NextFrame{};
    co_return 42;
}
Task<> FailingTask() {
    co_await Wait::NextFrame{};
    throw std::runtime_error("task failed");
}
Task<> ThrowingAnyValue() {
    co_await Wait::NextFrame{};
    throw 42;
}

}  // namespace

TEST_F(RoutineTest, FirstStepRunsInsideStartAndWaitsFollowTime) {
    host.StartRoutine(host.Steps());
    EXPECT_EQ(host.steps, (std::vector<std::string>{"first"}));
    engine.Tick(0.1f);
    EXPECT_EQ(host.steps.back(), "second");
    // Four steps of 0.1 bring the wait to 0.4 of its 0.5 seconds; the next three of 0.05 bring it
    // to 0.55, past the end and clear of rounding at the boundary.
    engine.Advance(0.4f, 0.1f);
    EXPECT_EQ(host.steps.back(), "second");
    engine.Advance(0.15f, 0.05f);
    EXPECT_EQ(host.steps.back(), "after-0.5s");
}

TEST_F(RoutineTest, GameTimeWaitsStopAtTimeScaleZeroButRealtimeRuns) {
    engine.time().timeScale = 0;
    host.StartRoutine(host.Steps());
    host.StartRoutine(host.Realtime());
    engine.Advance(1.0f, 0.1f);
    // A frame wait still ends at time scale 0, hence "second"; the half-second wait sees no game
    // time pass, while the 0.1 s real-time wait does end within the advanced second.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"first", "second", "real"}));
}

TEST_F(RoutineTest, UntilIsTestedOncePerFrameFromTheNextFrame) {
    int calls = 0;
    bool flag = false;
    struct U : Component {
        Routine R(int& calls, bool& flag, bool& done) {
            co_await Wait::Until{[&] {
                ++calls;
                return flag;
            }};
            done = true;
        }
    };
    bool done = false;
    auto& u = obj.AddComponent<U>();
    u.StartRoutine(u.R(calls, flag, done));
    // Starting runs the routine up to the wait without testing the condition; the two ticks then
    // test it once each.
    EXPECT_EQ(calls, 0);
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_EQ(calls, 2);
    flag = true;
    engine.Tick(0.01f);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, FailureIsAConsoleErrorAndEndsOnlyThatRoutine) {
    host.StartRoutine(host.Fails());
    host.StartRoutine(host.Forever());
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    // The text carries the component's type with its namespace, the object's name and the
    // exception's message, so moving or renaming Host changes the expected string.
    EXPECT_TRUE(engine.console().Contains(
        LogLevel::Error, "A routine step of (anonymous namespace)::Host on \"Host\" failed: boom"));
    EXPECT_EQ(host.steps.size(), 2u);
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
    host.StartRoutine(host.Grandparent());
    // Child needs two frames: this tick ends its first wait and adds nothing to the list.
    engine.Tick(0.01f);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"grand-start", "parent-start"}));
    engine.Tick(0.01f);  // the child ends in this pass, and those awaiting it go on in the same one
    EXPECT_EQ(host.steps, (std::vector<std::string>{"grand-start", "parent-start", "child-done",
                                                    "parent-after-child", "grand-after-parent"}));
}

TEST_F(RoutineTest, AStoppedRoutineEndsAtOnceAndReleasesItsFrame) {
    // Awaited by handle: stopping it lets the awaiting routine go on.
    auto child = host.StartRoutine(host.Forever());
    struct W : Component {
        bool after = false;
        Routine Await(RoutineHandle h) {
            co_await h;
            after = true;
        }
    };
    auto& w = obj.AddComponent<W>();
    w.StartRoutine(w.Await(child));
    engine.Tick(0.01f);
    host.StopRoutine(child);
    // The handle's id is no longer running straight after the stop, without a tick; the waiting
    // routine has resumed by the end of the tick that follows.
    EXPECT_FALSE(engine.scheduler().IsRunning(child.id));
    engine.Tick(0.01f);
    EXPECT_TRUE(w.after);

    // Deactivation ends the routines of that object only, and frees what they hold.
    SceneObject& other = engine.CreateObject("Other");
    Host& bystander = other.AddComponent<Host>();
    bystander.StartRoutine(bystander.Forever());
    auto held = std::make_shared<int>(0);
    host.StartRoutine(host.Holding(held));
    // One owner is the local, the other is the suspended frame.
    EXPECT_EQ(held.use_count(), 2);
    obj.SetActive(false);
    engine.Tick(0.01f);
    EXPECT_EQ(held.use_count(), 1);
    const std::size_t ticks = bystander.steps.size();
    engine.Tick(0.01f);
    EXPECT_EQ(bystander.steps.size(), ticks + 1);
}

TEST_F(RoutineTest, AFailingWaitConditionEndsOnlyItsRoutine) {
    struct U : Component {
        Routine R(bool& resumed) {
            co_await Wait::Until{[]() -> bool { throw std::runtime_error("no answer"); }};
            resumed = true;
        }
    };
    bool resumed = false;
    auto& u = obj.AddComponent<U>();
    auto h = u.StartRoutine(u.R(resumed));
    host.StartRoutine(host.Forever());
    // The condition throws on the first tick. The second shows that it is not tested again, since
    // exactly one error is counted below.
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_FALSE(resumed);
    EXPECT_FALSE(engine.scheduler().IsRunning(h.id));
    int errors = 0;
    for (const LogLine& l : engine.console().Lines())
        errors += l.level == LogLevel::Error &&
                  l.text.find("A routine's wait condition") != std::string::npos &&
                  l.text.find("no answer") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(host.steps.size(), 2u) << "the other routine goes on";
}

TEST_F(RoutineTest, DeactivationAndDestructionEndRoutines) {
    auto h = host.StartRoutine(host.Forever());
    engine.Tick(0.01f);
    EXPECT_TRUE(engine.scheduler().IsRunning(h.id));
    obj.SetActive(false);
    engine.Tick(0.01f);
    EXPECT_FALSE(engine.scheduler().IsRunning(h.id));
    obj.SetActive(true);
    EXPECT_FALSE(host.StartRoutine(host.Forever()) == RoutineHandle{});
    engine.Destroy(obj);
    engine.Tick(0.01f);
    EXPECT_EQ(engine.scheduler().Count(), 0u);
}

TEST_F(RoutineTest, StopRoutineAndInactiveStartRefused) {
    auto h = host.StartRoutine(host.Forever());
    host.StopRoutine(h);
    engine.Tick(0.01f);
    // Forever waits before it adds its first tick, so a stop ahead of the next frame leaves the
    // list empty.
    EXPECT_TRUE(host.steps.empty());
    obj.SetActive(false);
    EXPECT_FALSE(host.StartRoutine(host.Forever()));
    EXPECT_EQ(engine.console().Lines().back().level, LogLevel::Error);
}

TEST_F(RoutineTest, InvokeAndRepeatingByNameWithCancellation) {
    int once = 0, rep = 0;
    host.Invoke(
        "once", [&] { ++once; }, 0.05f);
    host.InvokeRepeating(
        "rep", [&] { ++rep; }, 0.0f, 0.1f);
    EXPECT_TRUE(host.IsInvoking("rep"));
    // With no initial delay and a 0.1 s interval, calls fall due at about 0, 0.1, 0.2 and 0.3, so
    // 0.35 s gives four and stops clear of the fifth.
    engine.Advance(0.35f, 0.01f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(rep, 4);
    host.CancelInvoke("rep");
    EXPECT_FALSE(host.IsInvoking("rep"));
    engine.Advance(0.3f, 0.01f);
    EXPECT_EQ(rep, 4);
}

TEST_F(RoutineTest, TasksRunEagerlyAndReturnValues) {
    int got = 0;
    struct T : Component {
        Routine Use(int& out) { out = co_await AnswerLater(); }
    };
    auto& t = obj.AddComponent<T>();
    t.StartRoutine(t.Use(got));
    engine.Tick(0.01f);
    EXPECT_EQ(got, 42);
}

// Each task object is gone at its closing brace, before the coroutine throws on a later tick. With
// nobody awaiting it, the failure is looked for in the console.
TEST_F(RoutineTest, UnobservedTaskFailureIsLogged) {
    { auto t = FailingTask(); }
    { auto t = ThrowingAnyValue(); }
    engine.Tick(0.01f);
    engine.Tick(0.01f);
    EXPECT_TRUE(engine.console().Contains(LogLevel::Error, "Unhandled task error: task failed"));
    EXPECT_TRUE(
        engine.console().Contains(LogLevel::Error, "Unhandled task error: unknown failure"));
}

TEST_F(RoutineTest, AwaitCallbackStyleCompletion) {
    std::function<void(int)> pending;
    int got = 0;
    struct T : Component {
        Routine Use(std::function<void(int)>& pending, int& out) {
            // The callback is handed out through pending while the routine stays suspended;
            // calling it later supplies the result of the co_await.
            out = co_await Await<int>([&](std::function<void(int)> done) { pending = done; });
        }
    };
    auto& t = obj.AddComponent<T>();
    t.StartRoutine(t.Use(pending, got));
    engine.Tick(0.01f);
    ASSERT_TRUE(pending);
    pending(7);
    EXPECT_EQ(got, 0) << "resumes in the routine pass, on the main thread";
    engine.Tick(0.01f);
    EXPECT_EQ(got, 7);
}
