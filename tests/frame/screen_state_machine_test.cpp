/*
 * Checks the order in which a screen state machine calls Enter and Exit on its states and
 * sub-states. Recorder objects append lines such as "A.Enter" to one shared log, TestScreen
 * registers them under the enum keys, and the tests drive ChangeScreenState and
 * ChangeScreenSubState and compare the whole log, so a missing, extra or misplaced call shows. The
 * log is held by shared pointer and can still be read once the machine is gone.
 */
#include "game/frame/screen_state_machine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

// Unregistered gets no entry in TestScreen's dictionaries, so it is the key that a lookup cannot
// find. None has the value zero, which the machine holds before its first change.
enum class Screen { None, A, B, Unregistered };
enum class Sub { None, S, T };

using Log = std::vector<std::string>;

struct Recorder : Assets::Scripts::IScreenState {
    Recorder(std::string n, std::shared_ptr<Log> l) : name(std::move(n)), log(std::move(l)) {}
    void EnterState() override { log->push_back(name + ".Enter"); }
    void ExitState() override { log->push_back(name + ".Exit"); }
    void UpdateState() override { log->push_back(name + ".Update"); }
    std::string name;
    std::shared_ptr<Log> log;
};

struct TestScreen : Assets::Scripts::ScreenStateMachine<Screen, Sub> {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    void InitializeStates() override {
        _stateDictionary[Screen::A] = std::make_shared<Recorder>("A", log);
        _stateDictionary[Screen::B] = std::make_shared<Recorder>("B", log);
        // S is registered only under A and T only under B, so a test can ask for a real sub-state
        // under the wrong parent.
        _subStateDictionary[Screen::A][Sub::S] = std::make_shared<Recorder>("S", log);
        _subStateDictionary[Screen::B][Sub::T] = std::make_shared<Recorder>("T", log);
    }
};

class ScreenStateMachineTest : public ::testing::Test {
protected:
    Engine::Engine engine;
    TestScreen& screen = engine.CreateObject("Screen").AddComponent<TestScreen>();
    // A second owner of the log, because DestructionExitsNothing reads it after the component that
    // made it is destroyed.
    std::shared_ptr<Log> logPtr = screen.log;
    Log& log = *logPtr;
};

TEST_F(ScreenStateMachineTest, StartsAtZeroStateWithNothingEntered) {
    engine.Tick(0.02f);
    EXPECT_EQ(screen.CurrentState(), Screen::None);
    EXPECT_TRUE(log.empty()) << "UpdateState is never called by the machine";
}

TEST_F(ScreenStateMachineTest, CallOrders) {
    struct Case {
        const char* name;
        std::vector<std::function<void(TestScreen&)>> steps;
        Log expected;
        Screen state;
    };
    // The closures keep their arguments by value, so a case is a list of steps that can be run on
    // whichever machine it is handed.
    auto state = [](Screen s) { return [s](TestScreen& m) { m.ChangeScreenState(s); }; };
    auto sub = [](Screen p, Sub s) {
        return [p, s](TestScreen& m) { m.ChangeScreenSubState(p, s); };
    };
    const std::vector<Case> cases = {
        {"first state enters without exiting", {state(Screen::A)}, {"A.Enter"}, Screen::A},
        {"state then sub-state then new state: old state, its sub-state, new state",
         {state(Screen::A), sub(Screen::A, Sub::S), state(Screen::B)},
         {"A.Enter", "S.Enter", "A.Exit", "S.Exit", "B.Enter"},
         Screen::B},
        {"same state again exits and re-enters",
         {state(Screen::A), state(Screen::A)},
         {"A.Enter", "A.Exit", "A.Enter"},
         Screen::A},
        {"same sub-state twice",
         {state(Screen::A), sub(Screen::A, Sub::S), sub(Screen::A, Sub::S)},
         {"A.Enter", "S.Enter", "S.Exit", "S.Enter"},
         Screen::A},
        {"sub-state of another parent is entered; state unchanged",
         {state(Screen::A), sub(Screen::B, Sub::T)},
         {"A.Enter", "T.Enter"},
         Screen::A},
        {"unregistered parent or sub-state does nothing",
         {state(Screen::A), sub(Screen::Unregistered, Sub::S), sub(Screen::A, Sub::T)},
         {"A.Enter"},
         Screen::A},
        {"state change clears the sub-state",
         {state(Screen::A), sub(Screen::A, Sub::S), state(Screen::A), state(Screen::B)},
         {"A.Enter", "S.Enter", "A.Exit", "S.Exit", "A.Enter", "A.Exit", "B.Enter"},
         Screen::B},
    };
    // Each case gets a new machine with its own log, so no lines carry over. In the last case S
    // exits with the second change to A, so the move to B logs A.Exit and B.Enter without another
    // S.Exit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Ref<Engine::SceneObject> obj = &engine.CreateObject("Machine");
        auto& m = obj->AddComponent<TestScreen>();
        for (auto& step : c.steps) step(m);
        EXPECT_EQ(*m.log, c.expected);
        EXPECT_EQ(m.CurrentState(), c.state);
        engine.Destroy(*obj);
        engine.Tick(0.02f);
    }
}

TEST_F(ScreenStateMachineTest, UnregisteredStateThrowsAfterExitingTheOldOne) {
    screen.ChangeScreenState(Screen::A);
    screen.ChangeScreenSubState(Screen::A, Sub::S);
    // When the lookup throws, A.Exit has run and the new enum value is stored, but the exit of the
    // sub-state has not been reached.
    EXPECT_THROW(screen.ChangeScreenState(Screen::Unregistered), std::out_of_range);
    EXPECT_EQ(screen.CurrentState(), Screen::Unregistered);
    EXPECT_EQ(log, (Log{"A.Enter", "S.Enter", "A.Exit"})) << "the sub-state is untouched";
    screen.ChangeScreenState(Screen::B);  // the old state object is still current
    // A.Exit appears a second time because the failed change left A's object current, and S, still
    // active, exits only now.
    EXPECT_EQ(log, (Log{"A.Enter", "S.Enter", "A.Exit", "A.Exit", "S.Exit", "B.Enter"}));
}

TEST_F(ScreenStateMachineTest, DestructionExitsNothing) {
    screen.ChangeScreenState(Screen::A);
    engine.Destroy(screen.gameObject());
    engine.Tick(0.02f);
    EXPECT_EQ(log, Log{"A.Enter"});
}

}  // namespace
