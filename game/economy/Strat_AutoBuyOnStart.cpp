/*
 * Copies a pay zone's price into its filled amount once, and reports an unset zone when content is
 * checked.
 */
#include "game/economy/Strat_AutoBuyOnStart.h"

#include "engine/core/ComponentType.h"
#include "game/economy/Strat_PayZone.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_AutoBuyOnStart)

void Strat_AutoBuyOnStart::Reflect(Reflector& r) { r("PayZone", PayZone); }

void Strat_AutoBuyOnStart::CheckContent(std::vector<FieldFault>& faults) const {
    if (!PayZone) faults.push_back({"PayZone", "names no pay zone to show as paid"});
}

void Strat_AutoBuyOnStart::OnLateTick() {
    if (inited) return;
    if (Strat_PayZone* z = PayZone.get()) z->FilledIn = z->Cost;
    // Set even when no zone was found, so one assigned later is left alone.
    inited = true;
}

} // namespace strat
