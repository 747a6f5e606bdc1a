/*
 * Registers a marker component that has no fields or behaviour.
 */
#include "game/economy/Strat_BuyZoneDeprec.h"

#include "engine/core/ComponentType.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BuyZoneDeprec)

} // namespace strat
