/*
 * Fires a wired event; Calls must not change during the loop.
 */
#include "engine/core/WiredEvent.h"

namespace strat {

void WiredEvent::Invoke() {
    for (const ActionCall& c : Calls) c.Invoke();
    Listeners.Invoke();
}

} // namespace strat
