#pragma once
// Which trigger hooks a component's class overrides. With tens of thousands of overlapping
// pairs a tick, most reports would go to empty virtual functions; skipping those is cheap.
#include "engine/core/Component.h"

#include <cstdint>

namespace strat::physics {

enum : uint8_t { kWantsEnter = 1, kWantsStay = 2, kWantsExit = 4, kWantsAll = 7 };

uint8_t TriggerHooksOf(const Component& c);

} // namespace strat::physics
