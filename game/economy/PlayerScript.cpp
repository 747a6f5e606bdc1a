/*
 * Registers the marker component that DroppedResources looks for on bodies.
 */
#include "game/economy/PlayerScript.h"

#include "engine/core/ComponentType.h"

namespace strat {

STRAT_REGISTER_COMPONENT(PlayerScript)

} // namespace strat
