#pragma once
// An old marker left on some zone objects; it holds nothing and does nothing.
#include "engine/core/Component.h"

namespace strat {

class Strat_BuyZoneDeprec : public Component {};

} // namespace strat
