#include "engine/physics/TriggerHooks.h"

#include "engine/core/ComponentType.h"

namespace strat::physics {

uint8_t TriggerHooksOf(const Component& c) {
    // The class's overrides are known from its type, found at compile time.
    const uint32_t hooks = c.type().hooks;
    uint8_t m = 0;
    if (hooks & kHookTriggerEnter) m |= kWantsEnter;
    if (hooks & kHookTriggerStay) m |= kWantsStay;
    if (hooks & kHookTriggerExit) m |= kWantsExit;
    return m;
}

} // namespace strat::physics
