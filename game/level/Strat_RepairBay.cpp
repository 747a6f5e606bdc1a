/*
 * Switches between two states held in prevAlive: a unit stands in the bay, or the bay waits for
 * payment. OnTick makes the change to waiting when the unit dies, and OnFilled, called by the pay
 * zone or at start, makes the change back. SHC is the link between them, and the wave-end handler
 * uses it to find the wreck.
 */
#include "game/level/Strat_RepairBay.h"

#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_PayZone.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_RepairBay)

void Strat_RepairBay::Reflect(Reflector& r) {
    r("PayZone", PayZone)("SpawnTemplate", SpawnTemplate)("SHC", SHC)("HoldPoint", HoldPoint);
    r("CostTag", CostTag);
}

// SHC and CostTag are not reported, because the bay works with either of them empty.
void Strat_RepairBay::CheckContent(std::vector<FieldFault>& faults) const {
    if (!PayZone) faults.push_back({"PayZone", "names no Strat_PayZone"});
    if (!SpawnTemplate)
        faults.push_back({"SpawnTemplate", "names no unit template with a Strat_HealthController"});
    if (!HoldPoint) faults.push_back({"HoldPoint", "names no object"});
}

void Strat_RepairBay::OnStart() {
    // The first fill is called directly, without payment. A unit already set in SHC is removed and
    // replaced by it.
    OnFilled();
    if (Strat_PayZone* zone = PayZone.get())
        zone->FilledAction = [self = Ref<Strat_RepairBay>(this)] {
            if (Strat_RepairBay* me = self.get()) me->OnFilled();
        };
    sub_.Listen(Strat_WaveSystem::Instance(world()), &Strat_WaveSystem::OnWaveEnded,
                [self = Ref<Strat_RepairBay>(this)] {
                    if (Strat_RepairBay* me = self.get()) me->WaveEnded();
                });
}

void Strat_RepairBay::OnDestroyed() { sub_.Drop(); }

void Strat_RepairBay::SetTagShown(bool on) {
    // OnTick calls this every frame while the unit lives, so the tag is touched only on a real
    // change.
    if (SceneObject* tag = CostTag.get(); tag && tag->activeSelf() != on) tag->SetActive(on);
}

void Strat_RepairBay::OnFilled() {
    if (Strat_HealthController* old = SHC.get()) {
        GameManager* gm = GameManager::Instance();
        if (gm && gm->PoolManager)
            gm->PoolManager->Despawn(&old->object());
        else
            world().Destroy(&old->object());
    }
    // Cleared before the spawn, so a missing template, a missing hold point or a failed copy
    // leaves the bay empty instead of pointing at the old wreck.
    SHC = nullptr;
    const Strat_HealthController* templ = SpawnTemplate.get();
    const SceneObject* hold = HoldPoint.get();
    if (templ && hold) {
        SceneObject* copy = world().Instantiate(templ->object(), hold->position(), hold->rotation());
        if (copy) SHC = copy->GetComponent<Strat_HealthController>();
    }
    // Set even if no unit was made: the next OnTick then finds none and opens the pay zone again.
    prevAlive = true;
    if (Strat_PayZone* zone = PayZone.get()) {
        zone->SetEnabled(false);
        zone->FilledIn = 0;
    }
    SetTagShown(false);
}

void Strat_RepairBay::OnTick() {
    // Once the death has been handled there is nothing to do until OnFilled; without this return
    // FilledIn would be reset on every tick and no payment could add up.
    if (!prevAlive) return;
    const Strat_HealthController* unit = SHC.get();
    if (!unit || unit->destroyQueued() || unit->object().destroyQueued() || unit->PercentHealth() <= 0) {
        prevAlive = false;
        if (Strat_PayZone* zone = PayZone.get()) {
            zone->SetEnabled(true);
            zone->FilledIn = 0;
        }
        SetTagShown(true);
    } else {
        SetTagShown(false);
    }
}

void Strat_RepairBay::WaveEnded() {
    Strat_HealthController* unit = SHC.get();
    const SceneObject* hold = HoldPoint.get();
    // Only a wreck is moved; a living unit stays where it is.
    if (unit && hold && unit->PercentHealth() <= 0) unit->object().SetPosition(hold->position());
}

} // namespace strat
