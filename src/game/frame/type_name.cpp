#include "game/frame/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Assets::Scripts {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(type.name());
}

std::string SimpleName(const std::string& demangled) {
    // Drop template arguments, then everything up to the last "::".
    std::string base = demangled.substr(0, demangled.find('<'));
    auto colon = base.rfind("::");
    return colon == std::string::npos ? base : base.substr(colon + 2);
}

}  // namespace Assets::Scripts
