// Small pieces the wallet screens share: listeners that do nothing once their component is
// gone and the wiring of controls to them, the notice colours, finding or adding a component,
// awaiting the cloud services from a routine, and wiping secrets.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/routine/task.h"
#include "engine/ui/controls.h"
#include "game/platform/cloud.h"
#include "services/chain/bytes.h"

namespace Game::Wallet {

inline constexpr Engine::Color kNoticeGreen{0, 1, 0, 1};
inline constexpr Engine::Color kNoticeRed{1, 0, 0, 1};

// A listener for a control's event that calls `method` on `self` while `self` lives: a
// control may outlive the screen component that wired it.
template <class C, class... Args>
auto WeakListener(C* self, void (C::*method)(Args...)) {
    return [ref = Engine::Ref<C>(self), method](Args... args) {
        if (C* c = ref.get()) (c->*method)(args...);
    };
}
template <class C>
std::function<void()> WeakAction(C* self, void (C::*method)()) {
    return [ref = Engine::Ref<C>(self), method] {
        if (C* c = ref.get()) (c->*method)();
    };
}

// Wires a control's value changes to `method` of `self`, and a button's clicks, each only
// while `self` lives; a control that is not there is left alone.
template <class Control, class C, class... Args>
void OnValueChanged(const Engine::Ref<Control>& control, C* self, void (C::*method)(Args...)) {
    if (Control* c = control.get()) c->onValueChanged.AddListener(WeakListener(self, method));
}
template <class C>
void OnClick(const Engine::Ref<Engine::Button>& button, C* self, void (C::*method)()) {
    if (Engine::Button* b = button.get()) b->onClick.AddListener(WeakAction(self, method));
}

template <class T>
void SetUsable(const Engine::Ref<T>& control, bool usable) {
    if (T* c = control.get()) c->interactable = usable;
}

inline void SetColor(const Engine::Ref<Engine::Text>& label, Engine::Color color) {
    if (Engine::Text* t = label.get()) t->color = color;
}

inline void SetActive(const Engine::Ref<Engine::SceneObject>& object, bool on) {
    if (Engine::SceneObject* o = object.get()) o->SetActive(on);
}

// The component of type T on `object`, added when there is none.
template <class T>
Engine::Ref<T> GetOrAdd(Engine::SceneObject& object) {
    if (T* existing = object.GetComponent<T>()) return existing;
    return &object.AddComponent<T>();
}

inline std::string TextOf(const Engine::Ref<Engine::InputField>& field) {
    const Engine::InputField* f = field.get();
    return f ? f->text() : std::string();
}

// Clears a string that held a password or a phrase, then empties it.
inline void WipeString(std::string& s) {
    Services::Chain::SecureWipe(s.data(), s.size());
    s.clear();
}

// Awaitable cloud call: co_await CloudCall<T>([](auto done) { Platform::Cloud().X(..., done); }).
template <class T>
using CloudResult = Services::Cloud::Result<T>;
template <class T>
Engine::Await<CloudResult<T>> CloudCall(std::function<void(Services::Cloud::Completion<T>)> start) {
    return Engine::Await<CloudResult<T>>(
        [start = std::move(start)](std::function<void(CloudResult<T>)> done) {
            start(std::move(done));
        });
}

}  // namespace Game::Wallet
