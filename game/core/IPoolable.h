#pragma once
// Implemented by a component that wants to know when its object is taken from a pool or given
// back to one. The pool calls it on the first such component of the copy's root object.
namespace strat::ToolBox {

class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual void OnSpawn() = 0;
    virtual void OnDespawn() = 0;
};

} // namespace strat::ToolBox
