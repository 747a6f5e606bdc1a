/*
 * Passes a component's state changes and routines on to its world, which keeps the lists behind
 * them.
 */
#include "engine/core/Component.h"

#include "engine/core/World.h"

namespace strat {

Component::~Component() = default;

const char* Component::typeName() const { return type_ ? type_->name.c_str() : "Component"; }

void Component::SetTickResting(bool rest) {
    if (world_) world_->RestHook(*this, 0, rest);
}

// The flag changes before the world is told, so activeAndEnabled() already gives the new answer
// during that call. Without an object only the flag is stored.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_) {
        object_->TouchTree();
        object_->world().OnComponentEnabledChanged(*this);
    }
}

bool Component::activeAndEnabled() const { return enabled_ && object_ && object_->activeInTree(); }

// Needs a world: unlike SetTickResting, these three dereference it unchecked.
RoutineId Component::StartRoutine(Routine routine) { return world().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { world().StopRoutine(*this, id); }
void Component::StopAllRoutines() { world().StopAllRoutines(*this); }

} // namespace strat
