#include "game/frame/type_name.h"

#include "engine/core/hook_call.h"

namespace Assets::Scripts {

std::string DemangledName(const std::type_info& type) {
    return Engine::DemangledTypeName(type);
}

std::string SimpleName(const std::string& demangled) {
    // Drop template arguments, then everything up to the last "::".
    std::string base = demangled.substr(0, demangled.find('<'));
    auto colon = base.rfind("::");
    return colon == std::string::npos ? base : base.substr(colon + 2);
}

}  // namespace Assets::Scripts
