/*
 * Turns each filled pay zone into one new unit and then re-opens the zone. OnStart hangs a
 * callback on the zone, which reaches Bought when the last item of the price is sent; Bought draws
 * a template, spawns a copy and sends it along the way out. It also raises flush and restarts the
 * cool-down, which OnTick works off before it sets the zone's FilledIn back to 0.
 */
#include "game/economy/Strat_Barracks.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/core/SoundsManager.h"
#include "game/economy/Strat_PayZone.h"
#include "game/economy/UnitsGatherPoint.h"
#include "game/level/MovePath.h"
#include "game/meta/GameManager.h"
#include "game/player/Strat_Pickable.h"
#include "game/units/Strat_BaseTurret.h"
#include "game/units/Strat_MovingSoldier.h"

#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Barracks)

void Strat_Barracks::Reflect(Reflector& r) {
    r("BuyZone", BuyZone)("SpawnPath", SpawnPath)("SpawnTemplates", SpawnTemplates)("GatheringSpot",
                                                                                    GatheringSpot);
}

void Strat_Barracks::CheckContent(std::vector<FieldFault>& faults) const {
    if (!BuyZone) faults.push_back({"BuyZone", "names no pay zone to train units at"});
    if (SpawnTemplates.empty()) faults.push_back({"SpawnTemplates", "lists no unit to train"});
    for (size_t i = 0; i < SpawnTemplates.size(); ++i)
        if (!SpawnTemplates[i])
            faults.push_back({"SpawnTemplates[" + std::to_string(i) + "]", "names no unit template"});
}

void Strat_Barracks::OnStart() {
    _BuyCD = kBuyCooldown;
    // With nothing to train the zone gets no action, and a zone without one takes no coins.
    if (!DrawTemplate()) return;
    if (Strat_PayZone* z = BuyZone.get())
        z->FilledAction = [self = Ref<Strat_Barracks>(this)] {
            if (Strat_Barracks* b = self.get()) b->Bought();
        };
}

const Strat_BaseTurret* Strat_Barracks::DrawTemplate() const {
    int usable = 0;
    for (const Ref<Strat_BaseTurret>& t : SpawnTemplates) usable += t ? 1 : 0;
    if (usable == 0) return nullptr;
    // pick counts usable templates only. With A, an empty entry and B, usable is 2; a pick of 1
    // steps past A, skips the empty entry without counting down, and returns B.
    int pick = usable > 1 ? world().random().Range(0, usable) : 0;
    for (const Ref<Strat_BaseTurret>& t : SpawnTemplates)
        if (const Strat_BaseTurret* templ = t.get(); templ && pick-- == 0) return templ;
    return nullptr;
}

std::vector<Vec3> Strat_Barracks::WayOut() const {
    std::vector<Vec3> path;
    if (const MovePath* p = SpawnPath.get()) path = p->GetPath();
    // Bought reads path[0] unchecked, so a missing or empty path falls back to the barracks' own
    // position.
    if (path.empty()) path.push_back(object().position());
    return path;
}

void Strat_Barracks::Bought() {
    // Set ahead of the early returns, so OnTick re-opens the zone even when no unit comes out.
    flush = true;
    _BuyCD = kBuyCooldown;
    const Strat_BaseTurret* templ = DrawTemplate();
    if (!templ) return;
    std::vector<Vec3> path = WayOut();

    const SceneObject& original = templ->object();
    SceneObject* unit = nullptr;
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        unit = gm->PoolManager->Spawn(ToolBox::PoolType::Entities, &original, path[0], original.rotation());
    else
        unit = world().Instantiate(original, path[0], original.rotation());
    SoundsManager::CreateSoundOnCamera("fx:buy", 1, true);
    if (!unit) return;
    last_ = unit;
    if (Strat_HealthController* hc = unit->GetComponent<Strat_HealthController>(); hc && hc->started())
        hc->ResetForReuse(); // a unit back from the pool

    UnitsGatherPoint* spot = GatheringSpot.get();
    Strat_Pickable* pickable = unit->GetComponent<Strat_Pickable>();
    // The cell goes on the end of the path, making it the last point walked to; with no spawn path
    // it is also the point that gives the unit its heading.
    if (spot && pickable) path.push_back(spot->AddSoldier(pickable));

    unit->SetPosition(path[0]);
    // Facing the way out; a next point straight above or on path[0] itself gives no heading,
    // and the unit keeps the one it came with.
    for (size_t i = 1; i < path.size(); ++i) {
        Vec3 d = path[i] - path[0];
        d.y = 0;
        if (glm::length(d) <= 1e-4f) continue;
        unit->SetRotation(math::LookRotation(glm::normalize(d)));
        break;
    }
    if (Strat_MovingSoldier* walker = unit->GetComponent<Strat_MovingSoldier>()) {
        if (spot)
            walker->MoveOnPath(std::move(path), false, spot->object().forward());
        else
            walker->MoveOnPath(std::move(path), false);
    }
}

void Strat_Barracks::OnTick() {
    if (!flush) return;
    _BuyCD -= world().time().deltaTime;
    if (_BuyCD > 0) return;
    Strat_PayZone* z = BuyZone.get();
    // Coins still landing belong to this unit; the next one starts from an empty zone.
    if (z && z->Cache > 0) return;
    flush = false;
    if (z) z->FilledIn = 0;
}

} // namespace strat
