/*
 * On every enable, walks the listed turrets and switches on each one together with its health
 * controller, then hands it a route. Empty entries are passed over.
 */
#include "game/level/ActivateEnemiesOnEnable.h"

#include "game/combat/Strat_HealthController.h"
#include "game/level/MovePath.h"
#include "game/units/IWaveSpawnable.h"
#include "game/units/Strat_BaseTurret.h"

namespace strat {

STRAT_REGISTER_COMPONENT(ActivateEnemiesOnEnable)

void ActivateEnemiesOnEnable::Reflect(Reflector& r) { r("Enemies", Enemies)("Move", Move); }

void ActivateEnemiesOnEnable::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Move) faults.push_back({"Move", "names no MovePath"});
}

void ActivateEnemiesOnEnable::OnEnabled() {
    const MovePath* path = Move.get();
    for (const Ref<Strat_BaseTurret>& e : Enemies) {
        Strat_BaseTurret* enemy = e.get();
        if (!enemy) continue;
        enemy->SetEnabled(true);
        if (Strat_HealthController* owner = enemy->Owner.get()) owner->SetEnabled(true);
        // The path is set after both components are switched on. An enemy whose object has no
        // IWaveSpawnable is still woken but gets no path.
        if (path)
            if (auto* spawnable = enemy->object().GetComponent<IWaveSpawnable>())
                spawnable->SetPath(path->GetPath());
    }
}

} // namespace strat
