/*
 * Sells a building through a pay zone: OnStart hangs a callback on the zone, and when that runs,
 * Payed plays a sound, switches one list of objects on and then another off.
 */
#include "game/economy/Strat_BuyableBuilding.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/core/SoundsManager.h"
#include "game/economy/Strat_PayZone.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BuyableBuilding)

void Strat_BuyableBuilding::Reflect(Reflector& r) {
    r("Zone", Zone)("EnableOnBuy", EnableOnBuy)("DisableOnBuy", DisableOnBuy);
}

void Strat_BuyableBuilding::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Zone) faults.push_back({"Zone", "names no pay zone to buy the building at"});
}

void Strat_BuyableBuilding::OnStart() {
    if (Strat_PayZone* z = Zone.get())
        z->FilledAction = [self = Ref<Strat_BuyableBuilding>(this)] {
            if (Strat_BuyableBuilding* b = self.get()) b->Payed();
        };
}

void Strat_BuyableBuilding::Payed() {
    SoundsManager::CreateSoundOnCamera("fx:buy", 1, true);
    for (const Ref<SceneObject>& r : EnableOnBuy)
        if (SceneObject* o = r.get()) o->SetActive(true);
    // Runs second, so an object named in both lists ends up switched off; empty entries are
    // skipped.
    for (const Ref<SceneObject>& r : DisableOnBuy)
        if (SceneObject* o = r.get()) o->SetActive(false);
}

} // namespace strat
