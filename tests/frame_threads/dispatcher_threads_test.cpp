// The dispatcher driven from worker threads. These run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "game/frame/main_thread_dispatcher.h"

using Assets::Scripts::VeyraMainThreadDispatcher;

namespace {

// Compared word for word with what(), so a change to the dispatcher's message has to be made here
// as well.
const std::string kNoDispatcher =
    "VeyraMainThreadDispatcher could not find the VeyraMainThreadDispatcher object. Please ensure "
    "you "
    "have added the MainThreadExecutor Template to your scene.";

class DispatcherThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene("WithExecutor", [](Engine::Engine& e) {
            e.CreateObject("SceneExecutor").AddComponent<VeyraMainThreadDispatcher>();
        });
        engine.RegisterScene("Other", [](Engine::Engine& e) { e.CreateObject("Stuff"); });
    }
    void TearDown() override {
        // A fatal assert can leave a test body before its JoinAll. The threads must still be
        // joined, since destroying a joinable std::thread ends the program, and here the engine
        // they use still exists.
        for (auto& t : workers)
            if (t.joinable()) t.join();
    }
    void MakeDispatcher() {
        engine.CreateObject("MainThreadExecutor").AddComponent<VeyraMainThreadDispatcher>();
    }
    // Frames until `done` holds; the bound only keeps a broken build from hanging.
    void TickUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            // A fatal assert can only stand in a function returning void, and it leaves just this
            // helper, not the test that called it.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "gave up waiting";
            // The frames are what run the queue, so a worker blocked in a dispatch can go on only
            // because this loop ticks.
            engine.Tick(1.0f / 60);
            std::this_thread::yield();
        }
    }
    // Waits without ticking, so whatever the workers queue in the meantime stays queued until the
    // test runs a frame itself.
    void WaitFor(const std::function<bool()>& cond) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!cond()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "gave up waiting";
            std::this_thread::yield();
        }
    }
    template <class Fn>
    void Worker(Fn fn) {
        workers.emplace_back(std::move(fn));
    }
    void JoinAll() {
        for (auto& t : workers) t.join();
        // Without the clear, a second round of workers in the same test would join threads that
        // are already joined, which throws.
        workers.clear();
    }

    Engine::Engine engine;
    std::vector<std::thread> workers;
};

TEST_F(DispatcherThreadsTest, ItemsFromWorkersRunInArrivalOrderInOneDrain) {
    MakeDispatcher();
    std::vector<std::pair<std::string, long long>> ran;  // main thread only
    Worker([&] {
        auto& d = VeyraMainThreadDispatcher::Instance();
        // The item copies only a pointer, which stays valid after the worker has ended because
        // string literals live as long as the program.
        for (const char* name : {"A", "B", "C"})
            d.Enqueue([&ran, &e = engine, name] { ran.emplace_back(name, e.time().frameCount); });
    });
    // Enqueue does not wait for the item to run, so the worker can be joined before the frame.
    // That puts all three items in the queue before the drain starts.
    JoinAll();
    engine.Tick(1.0f / 60);
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0].first + ran[1].first + ran[2].first, "ABC");
    EXPECT_EQ(ran[0].second, ran[2].second) << "same frame's drain";
}

TEST_F(DispatcherThreadsTest, WorkerDispatchWaitsForTheMainThreadAndGetsTheResult) {
    MakeDispatcher();
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<bool> finished{false};
    int result = 0;
    bool ranOnMain = false;
    Worker([&] {
        result = VeyraMainThreadDispatcher::Dispatch([&] {
            ranOnMain = std::this_thread::get_id() == mainId;
            return 42;
        });
        finished.store(true);
    });
    TickUntil([&] { return finished.load(); });
    // The join orders the worker's write to result before the reads below. Only finished, which is
    // polled while the worker runs, has to be atomic.
    JoinAll();
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(DispatcherThreadsTest, WorkerDispatchReceivesTheFailureAndTheDrainGoesOn) {
    MakeDispatcher();
    std::string failure;
    bool laterRan = false;
    Worker([&] {
        try {
            VeyraMainThreadDispatcher::Dispatch(
                []() -> std::string { throw std::runtime_error("no such resource"); });
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // The failing item must be in the queue first, or the next Enqueue could land ahead of it and
    // the test would no longer show that a drain goes on after a failure.
    WaitFor([] { return VeyraMainThreadDispatcher::PendingCount() == 1; });
    VeyraMainThreadDispatcher::Instance().Enqueue(
        [&] { laterRan = true; });  // behind it in the same drain
    engine.Tick(1.0f / 60);
    JoinAll();
    EXPECT_EQ(failure, "no such resource");
    EXPECT_TRUE(laterRan);
    EXPECT_EQ(engine.console().Lines().size(), 0u) << "the failure went to the waiting worker only";
}

TEST_F(DispatcherThreadsTest, WorkerAsyncFormsEndWithValueOrFailure) {
    MakeDispatcher();
    std::atomic<int> done{0};
    bool enqueued = false, dispatched = false;
    std::string value, failure;
    Worker([&] {
        // Wait() blocks until a frame has run the item, so each form is queued only after the one
        // before it has ended. TickUntil supplies as many frames as that takes.
        enqueued = VeyraMainThreadDispatcher::Instance().EnqueueAsync([] {}).Wait();
        dispatched = VeyraMainThreadDispatcher::DispatchAsync([] {}).Wait();
        value = VeyraMainThreadDispatcher::DispatchAsync([] { return std::string("text"); }).Wait();
        try {
            // This lambda returns void, so the failure travels through the form without a value.
            VeyraMainThreadDispatcher::DispatchAsync([] {
                throw std::runtime_error("async failure");
            }).Wait();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        done.store(1);
    });
    TickUntil([&] { return done.load() == 1; });
    JoinAll();
    EXPECT_TRUE(enqueued);
    EXPECT_TRUE(dispatched);
    EXPECT_EQ(value, "text");
    EXPECT_EQ(failure, "async failure");
    EXPECT_TRUE(engine.console().Lines().empty());
}

// None ever made, then the registered one destroyed: either way the worker hears the error
// of Instance() at once and nothing is queued.
TEST_F(DispatcherThreadsTest, WorkerWithoutDispatcherGetsTheInstanceErrorAndQueuesNothing) {
    // The round without destruction has to come first, because it needs an engine in which no
    // dispatcher has been made yet.
    for (bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "registered one destroyed" : "none ever made");
        if (destroyed) {
            MakeDispatcher();
            engine.Destroy(engine.FindObjectOfType<VeyraMainThreadDispatcher>()->gameObject());
            engine.Tick(1.0f / 60);
            ASSERT_FALSE(VeyraMainThreadDispatcher::Exists());
        }
        std::string failure;
        std::atomic<bool> finished{false};
        Worker([&] {
            try {
                (void)VeyraMainThreadDispatcher::Dispatch([] { return 1; });
            } catch (const std::exception& e) {
                failure = e.what();
            }
            finished.store(true);
        });
        // No frames are run during this wait. A worker that finishes within the 5 s therefore got
        // its answer from the call itself and not from a drain.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!finished.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_TRUE(finished.load()) << "the worker was left waiting on queued work";
        if (!finished.load()) {  // let a new dispatcher drain it so the worker can be joined
            EXPECT_NE(VeyraMainThreadDispatcher::PendingCount(), 0u);
            MakeDispatcher();
            TickUntil([&] { return finished.load(); });
        }
        JoinAll();
        EXPECT_EQ(failure, kNoDispatcher);
        // An item left here would be run by the next dispatcher although its caller has already
        // been told that the call failed.
        EXPECT_EQ(VeyraMainThreadDispatcher::PendingCount(), 0u);
    }
}

TEST_F(DispatcherThreadsTest, CopyFromReloadedSceneGoesAndWorkersStillReachTheRegisteredOne) {
    MakeDispatcher();
    engine.LoadScene("WithExecutor");
    engine.Tick(1.0f / 60);
    engine.LoadScene("Other");
    engine.Tick(1.0f / 60);
    // Counted after both loads: the scene's copy has gone, and the one made by hand has outlived
    // two scene changes.
    EXPECT_EQ(engine.FindObjectsOfType<VeyraMainThreadDispatcher>().size(), 1u);
    EXPECT_TRUE(VeyraMainThreadDispatcher::Exists());
    std::atomic<bool> finished{false};
    int result = 0;
    Worker([&] {
        result = VeyraMainThreadDispatcher::Dispatch([] { return 5; });
        finished.store(true);
    });
    TickUntil([&] { return finished.load(); });
    JoinAll();
    EXPECT_EQ(result, 5);
}

TEST_F(DispatcherThreadsTest, ManyWorkersKeepEachOnesOrder) {
    MakeDispatcher();
    constexpr int kWorkers = 4, kItems = 200;
    // The outer vector gets its full size here and does not grow, and each item appends to its own
    // worker's slot.
    std::vector<std::vector<int>> seen(kWorkers);  // main thread only
    std::atomic<int> finished{0};
    for (int w = 0; w < kWorkers; ++w)
        Worker([&, w] {
            for (int i = 0; i < kItems; ++i)
                VeyraMainThreadDispatcher::Instance().Enqueue(
                    [&seen, w, i] { seen[w].push_back(i); });
            finished.fetch_add(1);
        });
    TickUntil([&] {
        // This runs on the main thread, as the items do, so reading the sizes cannot race with a
        // drain.
        if (finished.load() < kWorkers) return false;
        for (auto& s : seen)
            if (s.size() < kItems) return false;
        return true;
    });
    JoinAll();
    for (auto& s : seen)
        for (int i = 0; i < kItems; ++i) ASSERT_EQ(s[i], i);
}

TEST_F(DispatcherThreadsTest,
       WorkersCallingWhileTheRegisteredDispatcherIsReplacedNeverTouchAGoneOne) {
    // The main thread destroys the registered dispatcher and makes a new one, over and over,
    // while workers call in, each form in turn. Every call ends with its value or with one of
    // the two failures; under the sanitizers no worker reads a dispatcher whose memory is
    // gone, also not one it got from Instance() a moment before it was destroyed.
    constexpr int kWorkers = 3, kReplacements = 40;
    // The failure of a call whose dispatcher went away before starting the work; kNoDispatcher is
    // that of a call that found none.
    const std::string notStarted =
        "VeyraMainThreadDispatcher could not start queued work: the dispatcher it was queued on "
        "is destroyed or inactive.";
    struct Form {
        const char* name;
        std::function<void(int)> call;  // raises the call's failure
    };
    const Form forms[] = {
        {"Dispatch",
         [](int i) {
             // The value changes with each call, so a result left from the worker's previous call
             // would show. The error text matches neither accepted failure and ends up in
             // unexpected.
             if (VeyraMainThreadDispatcher::Dispatch([i] { return i; }) != i)
                 throw std::logic_error("wrong value");
         }},
        {"Instance().Enqueue",
         [](int) {
             // Fire and forget: keep the queue short so that each drain stays quick.
             while (VeyraMainThreadDispatcher::PendingCount() > 32) std::this_thread::yield();
             VeyraMainThreadDispatcher::Instance().Enqueue([] {});
         }},
        {"Instance().EnqueueAsync",
         [](int) {
             if (!VeyraMainThreadDispatcher::Instance().EnqueueAsync([] {}).Wait())
                 throw std::logic_error("wrong value");
         }},
    };
    MakeDispatcher();
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::atomic<int> finished{0};
        std::atomic<bool> stop{false};
        std::mutex lock;
        std::vector<std::string> unexpected;  // guarded by lock
        for (int w = 0; w < kWorkers; ++w)
            Worker([&] {
                for (int i = 0; !stop.load(); ++i) {
                    try {
                        form.call(i);
                    } catch (const std::exception& e) {
                        // One side is a std::string, so this compares the text and not the
                        // pointers.
                        if (e.what() != kNoDispatcher && e.what() != notStarted) {
                            std::lock_guard<std::mutex> g(lock);
                            unexpected.push_back(e.what());
                        }
                    }
                }
                finished.fetch_add(1);
            });
        int frame = 0, replacements = 0;
        TickUntil([&] {
            // Every third frame either destroys the dispatcher or makes a new one: destroyed in
            // frame 3, made in frame 6. One replacement takes 6 frames, so 40 take 240.
            if (++frame % 3 == 0) {
                if (auto* d = engine.FindObjectOfType<VeyraMainThreadDispatcher>()) {
                    engine.Destroy(d->gameObject());
                } else {
                    MakeDispatcher();
                    ++replacements;
                }
            }
            // The count rises only when a dispatcher is made, so the loop ends with one in place.
            return replacements == kReplacements;
        });
        // A dispatcher stays to finish the calls that still wait.
        stop.store(true);
        // A worker blocked in a call cannot see stop until a frame has answered that call, so the
        // ticking goes on.
        TickUntil([&] { return finished.load() == kWorkers; });
        // The workers hold this round's form, flags and list by reference, so they must end before
        // the loop body does.
        JoinAll();
        // GoogleTest evaluates the streamed part only on failure, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    }
}

TEST(DispatcherShutdown, AWorkerWaitingWhenTheEngineGoesGetsAFailure) {
    std::string failure;
    // Declared outside the scope so that the thread outlives the engine. No frame is ever run, so
    // the engine's destruction has to release the waiting call, or the join below would block for
    // good.
    std::thread worker;
    {
        Engine::Engine engine;
        engine.CreateObject("MainThreadExecutor").AddComponent<VeyraMainThreadDispatcher>();
        worker = std::thread([&] {
            try {
                (void)VeyraMainThreadDispatcher::Dispatch([] { return 1; });
            } catch (const std::exception& e) {
                failure = e.what();
            }
        });
        while (VeyraMainThreadDispatcher::PendingCount() == 0) std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(failure, "VeyraMainThreadDispatcher was shut down before the queued work ran.");
}

}  // namespace
