// How the engine calls into code it does not own (component hooks, delayed calls, routine
// steps, event listeners): whatever that code throws, of any type, is written to the console
// as one error line that says where it happened, and the caller goes on with the next object.
//
// The line reads
//   <hook> of <component type> on "<object path>" failed: <text>
// where the path is the object's name below its roots ("Canvas/Panel/Button") and the text is
// what() of a std::exception, unchanged, or "an exception of type <type>" for anything else.
// A listener that fails inside such a call is reported as
//   A listener called from <hook> of <component type> on "<object path>" failed: <text>
// and the other listeners still run.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

namespace Engine {

class Component;

namespace HookDetail {
// The innermost hook running on this thread (none outside every hook).
struct Frame {
    const Component* component;
    std::string_view hook;
    std::string_view name;  // the operation a named call runs ("Fire"); empty for the others
    const Frame* outer;
};
extern thread_local const Frame* current;

void ReportHook(const Component* component, std::string_view hook, std::string_view name,
                std::exception_ptr error);
void ReportListener(std::exception_ptr error);
}  // namespace HookDetail

// The demangled name of a type ("Assets::Scripts::CachingManager"), as the error lines show it.
std::string DemangledTypeName(const std::type_info& type);

// The error text for one failing call: `hook`, then ` 'name'` when the call names an
// operation, then where and why.
std::string DescribeHookFailure(const Component* component, std::string_view hook,
                                std::string_view name, const std::exception_ptr& error);

// Runs one hook. `component` may be null for the engine's own hooks; `hook` names the call
// ("Update", "onClick") and `name` the operation of a named call ("Invoke" of "Spawn" reads
// "Invoke 'Spawn'"); both must outlive the call. The line is only put together on a failure,
// so a call costs no text.
template <class Fn>
void CallHook(const Component* component, std::string_view hook, std::string_view name,
              Fn&& fn) noexcept {
    const HookDetail::Frame frame{component, hook, name, HookDetail::current};
    HookDetail::current = &frame;
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        HookDetail::ReportHook(component, hook, name, std::current_exception());
    }
    HookDetail::current = frame.outer;
}
template <class Fn>
void CallHook(const Component* component, std::string_view hook, Fn&& fn) noexcept {
    CallHook(component, hook, {}, std::forward<Fn>(fn));
}

// Runs one listener of an event; a failure is reported against the hook that raised it.
template <class Fn>
void CallListener(Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        HookDetail::ReportListener(std::current_exception());
    }
}

}  // namespace Engine
