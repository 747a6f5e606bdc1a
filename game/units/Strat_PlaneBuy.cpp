/*
 * Ties a pay zone to a plane: the zone's filled action calls Payed, which starts the flight and a
 * short wait, and OnTick empties the zone's fill count once that wait is over and Cache has
 * drained.
 */
#include "game/units/Strat_PlaneBuy.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/economy/Strat_PayZone.h"
#include "game/units/Strat_Plane.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PlaneBuy)

void Strat_PlaneBuy::Reflect(Reflector& r) { r("PayZone", PayZone)("Plane", Plane); }

void Strat_PlaneBuy::CheckContent(std::vector<FieldFault>& faults) const {
    if (!PayZone) faults.push_back({"PayZone", "a plane is bought at a pay zone"});
    if (!Plane) faults.push_back({"Plane", "a plane purchase needs its plane"});
}

void Strat_PlaneBuy::OnStart() {
    CD = 0.2f;
    if (Strat_PayZone* zone = PayZone.get()) {
        Ref<Strat_PlaneBuy> self(this);
        zone->FilledAction = [self] {
            if (Strat_PlaneBuy* s = self.get()) s->Payed();
        };
    }
}

void Strat_PlaneBuy::Payed() {
    _cd = CD;
    reopen_ = true;
    if (Strat_Plane* p = Plane.get()) p->Activate();
}

void Strat_PlaneBuy::OnTick() {
    if (_cd >= 0) _cd -= world().time().deltaTime;
    // _cd has to fall below 0, not just reach it: from 0.2 at 0.06 s a frame it reads 0.14, 0.08,
    // 0.02, -0.04, so the fourth frame passes.
    if (!reopen_ || _cd >= 0) return;
    Strat_PayZone* zone = PayZone.get();
    // The price is paid once every coin sent has arrived; only then does the zone start over.
    if (zone && zone->Cache > 0) return;
    reopen_ = false;
    if (zone) zone->FilledIn = 0;
}

} // namespace strat
