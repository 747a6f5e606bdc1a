/*
 * Copies the owner's health fraction on each tick, unclamped, into the animator float named by
 * Parameter. While either reference is empty nothing is written, so this component leaves the
 * parameter as it was.
 */
#include "game/combat/util_HealthToAnimatorParameter.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "game/combat/Strat_HealthController.h"

namespace strat {

STRAT_REGISTER_COMPONENT(util_HealthToAnimatorParameter)

void util_HealthToAnimatorParameter::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "needs the health controller it watches"});
    if (!Anmtr) faults.push_back({"Anmtr", "needs the animation controller it drives"});
}

void util_HealthToAnimatorParameter::OnTick() {
    const Strat_HealthController* hc = Owner.get();
    Animator* a = Anmtr.get();
    if (hc && a) a->SetFloat(Parameter, hc->PercentHealth());
}

} // namespace strat
