// Events with listeners called in subscription order; a failing listener never keeps the
// others from running (see hook_call.h for how it is reported).
//   Signal<Args...>:  a plain multicast event (subscribe / unsubscribe from code).
//   UIEvent<Args...>: a control's event; listeners bound by scene data are "persistent"
//                     and counted separately from those added by code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/hook_call.h"

namespace Engine {

template <class... Args>
class Signal {
public:
    using Fn = std::function<void(Args...)>;
    using Id = std::uint64_t;

    Id Subscribe(Fn fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void Unsubscribe(Id id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == id) {
                listeners_.erase(it);
                return;
            }
    }
    void Clear() { listeners_.clear(); }
    std::size_t Count() const { return listeners_.size(); }
    // Listeners added while raising are not called in this round. A listener that throws is
    // reported and the next one still runs.
    void Raise(Args... args) const {
        auto copy = listeners_;
        for (auto& entry : copy)
            if (entry.second) CallListener([&] { entry.second(args...); });
    }

private:
    std::vector<std::pair<Id, Fn>> listeners_;
    Id nextId_ = 0;
};

template <class... Args>
class UIEvent {
public:
    using Fn = std::function<void(Args...)>;
    using Id = std::uint64_t;

    // Listener added from code; removed by RemoveListener / RemoveAllListeners.
    Id AddListener(Fn fn) {
        runtime_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void RemoveListener(Id id) {
        for (auto it = runtime_.begin(); it != runtime_.end(); ++it)
            if (it->first == id) {
                runtime_.erase(it);
                return;
            }
    }
    // Removes the listeners added from code only; scene-data bindings stay.
    void RemoveAllListeners() { runtime_.clear(); }

    // Binding made by scene data: a target operation by name.
    // Bindings come a few per event, once, on objects made by the hundred: the list grows by
    // exactly one slot instead of doubling its room.
    void AddPersistentListener(std::string operation, Fn fn) {
        persistent_.reserve(persistent_.size() + 1);
        persistent_.push_back({std::move(operation), std::move(fn)});
    }
    int GetPersistentEventCount() const { return static_cast<int>(persistent_.size()); }
    const std::string& GetPersistentMethodName(int i) const { return persistent_.at(i).first; }
    int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.size()); }

    // Persistent bindings first, then listeners from code, each in the order added. A
    // listener that throws is reported and the next one still runs.
    void Invoke(Args... args) const {
        auto p = persistent_;
        auto r = runtime_;
        for (auto& entry : p)
            if (entry.second) CallListener([&] { entry.second(args...); });
        for (auto& entry : r)
            if (entry.second) CallListener([&] { entry.second(args...); });
    }

private:
    std::vector<std::pair<std::string, Fn>> persistent_;
    std::vector<std::pair<Id, Fn>> runtime_;
    Id nextId_ = 0;
};

}  // namespace Engine
