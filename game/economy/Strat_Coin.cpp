/*
 * Registers the coin marker, which adds no fields or behaviour.
 */
#include "game/economy/Strat_Coin.h"

#include "engine/core/ComponentType.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Coin)

} // namespace strat
