/*
 * Holds the by-name registry of component classes, and supplies the ids and names that
 * ComponentType::Of puts in its records. The registry stores pointers only, so a registered record
 * must stay alive as long as lookups are made.
 */
#include "engine/core/ComponentType.h"

#include "engine/core/Log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

namespace strat {
namespace {
std::map<std::string, const ComponentType*, std::less<>>& Registry() {
    static std::map<std::string, const ComponentType*, std::less<>> r;
    return r;
}
} // namespace

const ComponentType* ComponentType::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

void ComponentType::Register(const ComponentType& type) {
    // emplace keeps the entry already there, so registering the same record twice is harmless and
    // only a different record under that name is fatal.
    auto [it, added] = Registry().emplace(type.name, &type);
    if (!added && it->second != &type) {
        // Content would load one class where the designer meant the other: refuse to start.
        log::Error("two component types are named \"{}\"; rename one of them", type.name);
        std::exit(1);
    }
}

std::vector<const ComponentType*> ComponentType::All() {
    std::vector<const ComponentType*> v;
    for (const auto& [_, t] : Registry()) v.push_back(t);
    return v;
}

namespace detail {
uint32_t NextComponentTypeId() {
    // Ids follow the order of first use, so they can differ between builds and must not be saved.
    static uint32_t next = kSceneObjectCastType + 1;
    return next++;
}

std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string s = status == 0 && d ? d : t.name();
    std::free(d);
    // Content files name classes without their namespaces.
    const size_t lt = s.find('<');
    // Searching back from the first '<' leaves template arguments alone: "strat::Foo<strat::Bar>"
    // becomes "Foo<strat::Bar>". Without a '<' the whole name is searched.
    const size_t colon = s.rfind("::", lt);
    if (colon != std::string::npos) s = s.substr(colon + 2);
    return s;
}
} // namespace detail
} // namespace strat
