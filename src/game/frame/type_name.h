// The simple name of a C++ type: its name without namespaces or template arguments
// ("Assets::Scripts::CachingManager" -> "CachingManager"). Used to name objects that a
// single-instance component creates for itself.
#pragma once

#include <string>
#include <typeinfo>

namespace Assets::Scripts {

// Demangled full name of a type ("Assets::Scripts::CachingManager").
std::string DemangledName(const std::type_info& type);
// The last name component of a demangled name, without template arguments.
std::string SimpleName(const std::string& demangled);

template <class T>
std::string SimpleTypeName() {
    return SimpleName(DemangledName(typeid(T)));
}

}  // namespace Assets::Scripts
