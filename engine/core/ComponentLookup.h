#pragma once
// Lookups of components done per element per frame (layout, drawing): a compare of type
// records instead of a dynamic cast.
#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"

#include <type_traits>

namespace strat {

// A final component class on an object, found by its type record.
template <class T>
T* FindExact(const SceneObject& o) {
    static_assert(std::is_final_v<T>);
    const ComponentType* t = &ComponentType::Of<T>();
    for (const auto& c : o.components())
        if (&c->type() == t && !c->destroyQueued()) return static_cast<T*>(c.get());
    return nullptr;
}

} // namespace strat
