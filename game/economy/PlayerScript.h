#pragma once
// Marks the bodies that named-resource pick-ups fly to; no data, no behaviour.
#include "engine/core/Component.h"

namespace strat {

class PlayerScript : public Component {};

} // namespace strat
