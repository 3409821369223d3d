// ScreenStateMachine<TState, TSubState>: base of a screen organised as states with optional
// sub-states. The derived screen fills the two maps in InitializeStates() and switches with
// ChangeScreenState / ChangeScreenSubState; the machine calls the state objects' ExitState
// and EnterState in a fixed order. UpdateState is never called by the machine; a derived
// screen may drive it from its own Update.
#pragma once

#include <map>
#include <memory>

#include "engine/core/component.h"

namespace Assets::Scripts {

class IScreenState {
public:
    virtual ~IScreenState() = default;
    virtual void EnterState() = 0;
    virtual void ExitState() = 0;
    virtual void UpdateState() = 0;
};

template <class TState, class TSubState>
class ScreenStateMachine : public Engine::Component {
public:
    // The state last asked for; the enumeration's zero value until then.
    TState CurrentState() const { return currentStateId_; }

    // Leaves the current state, then its sub-state (which is cleared), then enters the new
    // state. A state without an entry throws std::out_of_range after CurrentState has
    // changed and the old state has been exited; the old state object stays current.
    void ChangeScreenState(TState newScreenState) {
        currentStateId_ = newScreenState;
        if (_currentState) _currentState->ExitState();
        _currentState = _stateDictionary.at(newScreenState);
        if (_currentSubState) {
            _currentSubState->ExitState();
            _currentSubState.reset();
        }
        _currentState->EnterState();
    }

    // Leaves the current sub-state and enters the one registered under parentState and
    // newSubState. An unregistered pair does nothing. parentState is not compared with
    // CurrentState.
    void ChangeScreenSubState(TState parentState, TSubState newSubState) {
        auto parent = _subStateDictionary.find(parentState);
        if (parent == _subStateDictionary.end()) return;
        auto sub = parent->second.find(newSubState);
        if (sub == parent->second.end()) return;
        if (_currentSubState) _currentSubState->ExitState();
        _currentSubState = sub->second;
        _currentSubState->EnterState();
    }

    // Creation hook: fresh maps, then the derived screen fills them.
    void Awake() override {
        _stateDictionary.clear();
        _subStateDictionary.clear();
        InitializeStates();
    }

protected:
    ScreenStateMachine() = default;
    virtual void InitializeStates() = 0;

    std::shared_ptr<IScreenState> _currentState;
    std::shared_ptr<IScreenState> _currentSubState;
    std::map<TState, std::shared_ptr<IScreenState>> _stateDictionary;
    std::map<TState, std::map<TSubState, std::shared_ptr<IScreenState>>> _subStateDictionary;

private:
    TState currentStateId_{};
};

}  // namespace Assets::Scripts
