#pragma once
// Marks a coin's object; no data, no behaviour.
#include "engine/core/Component.h"

namespace strat {

class Strat_Coin : public Component {};

} // namespace strat
