#pragma once
// Run-time description of a component class: its name for content files, a factory, the hooks
// it overrides, and a field-wise copy for template copies. Classes become loadable by name with
// STRAT_REGISTER_COMPONENT(Type) in their source file; the name is the class's own name.
#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace strat {

struct ComponentType {
    std::string name;
    std::unique_ptr<Component> (*create)() = nullptr;
    uint32_t hooks = 0;
    // Number of the class for the cast caches (Object::castType); unique, from 2 up.
    uint32_t id = 0;

    template <class T>
    static const ComponentType& Of();
    // Registered types by name; null when unknown.
    static const ComponentType* Find(std::string_view name);
    // A second class under a name already taken ends the program at start-up with an error.
    static void Register(const ComponentType& type);
    static std::vector<const ComponentType*> All();
};

namespace detail {
template <class T>
constexpr uint32_t HooksOf() {
    uint32_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnTick), void (Component::*)()>) h |= kHookTick;
    if constexpr (!std::is_same_v<decltype(&T::OnLateTick), void (Component::*)()>) h |= kHookLateTick;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsTick), void (Component::*)()>) h |= kHookPhysicsTick;
    using TriggerHook = void (Component::*)(Collider&);
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook>) h |= kHookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>) h |= kHookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>) h |= kHookTriggerExit;
    return h;
}
std::string DemangledName(const std::type_info& t);
uint32_t NextComponentTypeId();
} // namespace detail

template <class T>
const ComponentType& ComponentType::Of() {
    static const ComponentType type = [] {
        ComponentType t;
        if constexpr (requires { T::kTypeName; })
            t.name = T::kTypeName;
        else
            t.name = detail::DemangledName(typeid(T));
        if constexpr (std::is_default_constructible_v<T>)
            t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        t.hooks = detail::HooksOf<T>();
        t.id = detail::NextComponentTypeId();
        return t;
    }();
    return type;
}

#define STRAT_CONCAT_INNER(a, b) a##b
#define STRAT_CONCAT(a, b) STRAT_CONCAT_INNER(a, b)
// Makes a component class loadable from content files under its class name.
#define STRAT_REGISTER_COMPONENT(T)                                                                          \
    namespace {                                                                                              \
    const bool STRAT_CONCAT(strat_registered_, __LINE__) = [] {                                              \
        ::strat::ComponentType::Register(::strat::ComponentType::Of<T>());                                   \
        return true;                                                                                         \
    }();                                                                                                     \
    }

} // namespace strat
