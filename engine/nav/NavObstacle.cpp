/*
 * Enters the obstacle into the navigation system when enabled and takes it out when disabled.
 */
#include "engine/nav/NavObstacle.h"

#include "engine/nav/NavMeshSystem.h"

namespace strat {

STRAT_REGISTER_COMPONENT(NavObstacle)

void NavObstacle::OnEnabled() { world().System<NavMeshSystem>().Register(*this); }

void NavObstacle::OnDisabled() {
    if (system_) system_->Unregister(*this);
}

} // namespace strat
