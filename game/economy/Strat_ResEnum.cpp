/*
 * Stops the build unless gold is 0 and xp is 1.
 */
#include "game/economy/Strat_ResEnum.h"

namespace strat {

static_assert(static_cast<int32_t>(Strat_ResEnum::gold) == 0 && static_cast<int32_t>(Strat_ResEnum::xp) == 1,
              "saved and wired values are the numbers");

} // namespace strat
