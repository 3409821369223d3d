/*
 * Turns an exception caught around a hook or listener into one console line. The templates in
 * hook_call.h call ReportHook and ReportListener from their catch blocks; both get their text from
 * DescribeHookFailure or ErrorText and hand it to Write. ReportListener reads the thread's current
 * frame to tell which hook raised the event. Both swallow what is thrown while reporting, since
 * their callers are noexcept.
 */
#include "engine/core/hook_call.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/core/engine.h"

namespace Engine {

namespace {

// Collects names from the object up to its root, then joins them in reverse so that the root comes
// first.
std::string ObjectPath(const SceneObject& object) {
    std::vector<const std::string*> names;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        names.push_back(&t->gameObject().name());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += **it;
    }
    return path;
}

// An exception_ptr can't be inspected directly, so the error is thrown again and sorted by the
// handlers.
std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return "an exception of type " + (type ? DemangledTypeName(*type) : "unknown");
    }
}

// Without a current engine the line is dropped.
void Write(const std::string& line) {
    if (Engine::HasCurrent()) Engine::Current().console().Error(line);
}

}  // namespace

namespace HookDetail {

thread_local const Frame* current = nullptr;

void ReportHook(const Component* component, std::string_view hook, std::string_view name,
                std::exception_ptr error) {
    try {
        Write(DescribeHookFailure(component, hook, name, error));
    } catch (...) {  // out of memory while reporting: the frame still goes on
    }
}

void ReportListener(std::exception_ptr error) {
    try {
        const Frame* f = current;
        const std::string where =
            f ? "A listener called from " + DescribeHookFailure(f->component, f->hook, f->name, error)
              : "A listener failed: " + ErrorText(error);
        Write(where);
    } catch (...) {
    }
}

}  // namespace HookDetail

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates with malloc, so the buffer is released with free. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

std::string DescribeHookFailure(const Component* component, std::string_view hook,
                                std::string_view name, const std::exception_ptr& error) {
    std::string line(hook);
    if (!name.empty()) line.append(" '").append(name).append("'");
    if (component)
        line += " of " + DemangledTypeName(typeid(*component)) + " on \"" +
                ObjectPath(component->gameObject()) + "\"";
    return line + " failed: " + ErrorText(error);
}

}  // namespace Engine
