// The dispatcher seen from the main thread (the worker-thread cases live in
// tests/frame_threads and also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/frame/main_thread_dispatcher.h"

using Assets::Scripts::VeyraMainThreadDispatcher;

namespace {

// The adjacent literals join into one message that is compared whole, so any change of wording in
// the dispatcher must be repeated here.
const std::string kNoDispatcher =
    "VeyraMainThreadDispatcher could not find the VeyraMainThreadDispatcher object. Please ensure "
    "you "
    "have added the MainThreadExecutor Template to your scene.";

// Turns a thrown message into a value to compare. A call that does not throw yields the marker
// text, so a missing failure shows up as a plain mismatch; exceptions not derived from
// std::exception pass through.
std::string FailureText(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

// Starts each test without a dispatcher, so the test decides when registration happens by calling
// Make or loading "WithExecutor".
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("WithExecutor", [](Engine::Engine& e) {
            e.CreateObject("MainThreadExecutor").AddComponent<VeyraMainThreadDispatcher>();
        });
        engine.RegisterScene("Other", [](Engine::Engine& e) { e.CreateObject("Stuff"); });
    }
    VeyraMainThreadDispatcher& Make() {
        return engine.CreateObject("MainThreadExecutor").AddComponent<VeyraMainThreadDispatcher>();
    }
    void Tick() { engine.Tick(1.0f / 60); }
    Engine::Engine engine;
};

TEST_F(DispatcherTest, WithoutDispatcherEveryFormRaisesTheInstanceError) {
    EXPECT_FALSE(VeyraMainThreadDispatcher::Exists());
    EXPECT_EQ(FailureText([] { VeyraMainThreadDispatcher::Instance(); }), kNoDispatcher);
    int runs = 0;
    EXPECT_EQ(FailureText([&] { VeyraMainThreadDispatcher::Dispatch([&] { ++runs; }); }),
              kNoDispatcher)
        << "before any registration no thread counts as the main thread";
    // The returned value selects the form of Dispatch that hands back a result, which has to fail
    // the same way as the one without.
    EXPECT_EQ(
        FailureText([&] { (void)VeyraMainThreadDispatcher::Dispatch([&] { return ++runs; }); }),
        kNoDispatcher);
    EXPECT_EQ(FailureText([&] { (void)VeyraMainThreadDispatcher::DispatchAsync([&] { ++runs; }); }),
              kNoDispatcher);
    // The check comes before the action in every form: a failed call must not have run its work.
    EXPECT_EQ(runs, 0);
}

TEST_F(DispatcherTest, RegistersFirstKeepsItAcrossLoadsAndLeavesCopiesUnregistered) {
    auto& first = Make();
    EXPECT_TRUE(VeyraMainThreadDispatcher::Exists());
    EXPECT_EQ(&VeyraMainThreadDispatcher::Instance(), &first);
    EXPECT_TRUE(first.gameObject().IsKeptAcrossLoads());
    // The registered dispatcher outlives this load because its object is kept, and the scene then
    // adds its own, which makes two.
    engine.LoadScene("WithExecutor");
    Tick();
    auto all = engine.FindObjectsOfType<VeyraMainThreadDispatcher>();
    ASSERT_EQ(all.size(), 2u) << "the copy stays alive";
    // Either order of the search result is accepted; what matters is that the copy has not been
    // marked as kept as well.
    EXPECT_FALSE(all[0]->gameObject().IsKeptAcrossLoads() &&
                 all[1]->gameObject().IsKeptAcrossLoads());

    engine.LoadScene("Other");  // the copy goes with its scene
    Tick();
    EXPECT_EQ(engine.FindObjectsOfType<VeyraMainThreadDispatcher>().size(), 1u);
    EXPECT_EQ(&VeyraMainThreadDispatcher::Instance(), &first);
}

TEST_F(DispatcherTest, MainThreadDispatchRunsInlineAndLeavesTheQueueAlone) {
    Make();
    int runs = 0;
    // Runs before Dispatch returns: runs becomes 1, and 1 * 10 comes straight back as the result.
    EXPECT_EQ(VeyraMainThreadDispatcher::Dispatch([&] { return ++runs * 10; }), 10);
    VeyraMainThreadDispatcher::Dispatch([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(VeyraMainThreadDispatcher::PendingCount(), 0u);
    // The explicit int return type sends a lambda that only throws through the form with a result.
    EXPECT_EQ(FailureText([] {
                  VeyraMainThreadDispatcher::Dispatch(
                      []() -> int { throw std::runtime_error("inline"); });
              }),
              "inline")
        << "an inline failure goes to the caller";
}

TEST_F(DispatcherTest, EnqueueAsyncWaitsForTheNextDrain) {
    auto& d = Make();
    int runs = 0;
    // Unlike Dispatch, this queues even when called on the main thread, so nothing has run until
    // the tick drains the queue.
    auto task = d.EnqueueAsync([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(task.IsDone());
    Tick();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(task.IsDone());
    EXPECT_TRUE(task.Get());

    // The exception is stored in the task and raised again by Get, so the tick itself carries on
    // normally.
    auto failing = d.EnqueueAsync([] { throw std::runtime_error("queued failure"); });
    Tick();
    ASSERT_TRUE(failing.IsFaulted());
    EXPECT_EQ(FailureText([&] { failing.Get(); }), "queued failure");
    EXPECT_EQ(engine.console().Lines().size(), 0u)
        << "a task's failure is not written to the console";
}

TEST_F(DispatcherTest, DispatchAsyncOnMainThreadHasEndedWhenItReturns) {
    Make();
    auto ok = VeyraMainThreadDispatcher::DispatchAsync([] {});
    ASSERT_TRUE(ok.IsDone());
    EXPECT_TRUE(ok.Get());
    // The action fails inside this call, yet the call does not throw: the failure waits in the
    // returned task.
    auto failed =
        VeyraMainThreadDispatcher::DispatchAsync([] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(failed.IsFaulted());
    EXPECT_EQ(FailureText([&] { failed.Get(); }), "boom");
    EXPECT_EQ(FailureText([&] { failed.Get(); }), "boom") << "a later read raises the same message";
    auto value = VeyraMainThreadDispatcher::DispatchAsync([] { return std::string("v"); });
    ASSERT_TRUE(value.IsDone());
    EXPECT_EQ(value.Get(), "v");
    EXPECT_TRUE(engine.console().Lines().empty());
}

TEST_F(DispatcherTest, QueuedItemsRunInOrderAndItemsQueuedDuringADrainWaitAFrame) {
    auto& d = Make();
    std::vector<std::string> order;
    d.Enqueue([&] { order.push_back("A"); });
    d.Enqueue([&] {
        order.push_back("B");
        // Queued while the drain is under way, so it belongs to the next one. Without that limit,
        // an action that always queued itself again would keep a single frame from ending.
        d.Enqueue([&] { order.push_back("D"); });
    });
    d.Enqueue([&] { order.push_back("C"); });
    Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
    Tick();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(DispatcherTest, AFailingActionIsAConsoleErrorAndTheDrainGoesOn) {
    auto& d = Make();
    bool after = false;
    // A plain queued action has no task to carry its failure, so the console is where it shows;
    // the next item must still run.
    d.Enqueue([] { throw std::runtime_error("queued action failed"); });
    d.Enqueue([&] { after = true; });
    Tick();
    // The message includes the component type and the object's name, so it depends on the name
    // given in Make.
    EXPECT_TRUE(engine.console().Contains(Engine::LogLevel::Error,
                                          "A routine step of Assets::Scripts::"
                                          "VeyraMainThreadDispatcher on \"MainThreadExecutor\" "
                                          "failed: queued action failed"));
    EXPECT_TRUE(after);
}

// Notes the frame number before and after a one-frame wait. The vector is held by reference across
// the suspension and must outlive the routine.
Engine::Routine TwoSteps(std::vector<int>& steps) {
    steps.push_back(Engine::Engine::Current().time().frameCount);
    co_await Engine::Wait::NextFrame{};
    steps.push_back(Engine::Engine::Current().time().frameCount);
}

TEST_F(DispatcherTest, QueuedRoutineStartsAtTheDrainAndRunsOnItsDispatcher) {
    auto& d = Make();
    std::vector<int> steps;
    d.Enqueue(TwoSteps(steps));
    // Calling TwoSteps only creates the routine; its first line does not run until the drain
    // starts it.
    EXPECT_TRUE(steps.empty());
    Tick();
    Tick();
    ASSERT_EQ(steps.size(), 2u);
    // The first tick starts the routine and the second resumes it, so the two frame numbers are
    // neighbours.
    EXPECT_EQ(steps[1], steps[0] + 1);
}

TEST_F(DispatcherTest, ItemsOfADestroyedCopyAreReportedAndOthersRun) {
    auto& registered = Make();
    auto& copy = engine.CreateObject("Copy").AddComponent<VeyraMainThreadDispatcher>();
    bool ranOnCopy = false, ranOnRegistered = false, ranLater = false;
    copy.Enqueue([&] { ranOnCopy = true; });
    registered.Enqueue([&] { ranOnRegistered = true; });
    Tick();  // the copy drains too and starts each item on the dispatcher it was queued on
    EXPECT_TRUE(ranOnCopy);
    EXPECT_TRUE(ranOnRegistered);

    // Reset because the first half of the test has already set it to true.
    ranOnCopy = false;
    copy.Enqueue([&] { ranOnCopy = true; });
    auto lost = copy.EnqueueAsync([] {});
    registered.Enqueue([&] { ranLater = true; });
    // Destroying comes after queueing but before the drain, so the drain meets two items of a
    // dying dispatcher and one of a live one.
    engine.Destroy(copy.gameObject());
    Tick();
    EXPECT_FALSE(ranOnCopy) << "work whose dispatcher is being destroyed does not start";
    EXPECT_TRUE(lost.IsFaulted());
    EXPECT_TRUE(ranLater);
    // Two items are lost but only one report is expected, because whoever holds the task can see
    // its failure there.
    EXPECT_EQ(engine.console().Count("VeyraMainThreadDispatcher could not start queued work: the "
                                     "dispatcher it was queued on is "
                                     "destroyed or inactive."),
              1)
        << "the plain item is reported; the task carries its own failure";
    EXPECT_TRUE(VeyraMainThreadDispatcher::Exists());
}

TEST_F(DispatcherTest, DestroyedRegistrationClearsInstanceButMainThreadStaysKnown) {
    auto& d = Make();
    engine.Destroy(d.gameObject());
    Tick();
    EXPECT_FALSE(VeyraMainThreadDispatcher::Exists());
    EXPECT_EQ(FailureText([] { VeyraMainThreadDispatcher::Instance(); }), kNoDispatcher);
    // Contrast with the first test: a dispatcher did register once, so this thread is known as the
    // main thread and inline calls need no live dispatcher.
    EXPECT_EQ(VeyraMainThreadDispatcher::Dispatch([] { return 7; }), 7)
        << "main-thread calls still run inline";
    // The slot is free again after the destruction, so a new dispatcher registers as soon as it is
    // added.
    auto& next = Make();
    EXPECT_EQ(&VeyraMainThreadDispatcher::Instance(), &next);
}

TEST_F(DispatcherTest, TasksAreAwaitableFromRoutinesAndAsEngineTasks) {
    auto& d = Make();
    auto task = d.EnqueueAsync([] {});
    // A second view of the same work, so both the engine task and the awaited one must finish from
    // one drain.
    Engine::Task<bool> asTask = task.AsTask();
    bool seen = false;
    // Has no behaviour of its own; it only gives the routine a component to run on.
    struct Waiter : Engine::Component {};
    auto& w = engine.CreateObject("Waiter").AddComponent<Waiter>();
    // The task is taken by value so that the suspended routine holds its own copy, while the
    // result goes out through a reference to a local that outlives the tick.
    auto flow = [](Assets::Scripts::DispatchTask<bool> t, bool& out) -> Engine::Routine {
        out = co_await t;
    };
    w.StartRoutine(flow(task, seen));
    EXPECT_FALSE(asTask.IsDone());
    // One tick is enough both to run the queued action and to resume the routine waiting for it.
    Tick();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(asTask.IsDone());
    EXPECT_TRUE(asTask.Get());
}

}  // namespace
