/*
 * Polls the watched controller's health each tick and, once it reaches zero, switches the listed
 * objects off and then itself. A revive listener added at start leads to Rearm, which undoes both.
 */
#include "game/combat/Strat_DisableOnDeath.h"

#include "engine/core/ComponentType.h"
#include "game/combat/Strat_HealthController.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_DisableOnDeath)

void Strat_DisableOnDeath::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "needs the health controller it watches"});
}

void Strat_DisableOnDeath::OnStart() {
    // Added once: the component switches itself off, but the handler stays for the next life.
    if (Strat_HealthController* hc = Owner.get()) {
        // The handler tests a Ref when called instead of capturing this, since the controller may
        // outlive the component.
        Ref<Strat_DisableOnDeath> self(this);
        hc->OnRevive.Add([self] {
            if (Strat_DisableOnDeath* s = self.get()) s->Rearm();
        });
    }
}

void Strat_DisableOnDeath::OnTick() {
    const Strat_HealthController* hc = Owner.get();
    if (!hc || hc->PercentHealth() > 0) return;
    for (const Ref<SceneObject>& o : ToDisable)
        if (SceneObject* so = o.get()) so->SetActive(false);
    fired_ = true;
    SetEnabled(false);
}

void Strat_DisableOnDeath::Rearm() {
    // A revive with no firing before it must not switch on objects that other code turned off.
    if (!fired_) return;
    fired_ = false;
    for (const Ref<SceneObject>& o : ToDisable)
        if (SceneObject* so = o.get()) so->SetActive(true);
    SetEnabled(true);
}

} // namespace strat
