#include "game/economy/UnitsGatherPoint.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/player/Strat_Pickable.h"

#include <algorithm>
#include <climits>

namespace strat {

STRAT_REGISTER_COMPONENT(UnitsGatherPoint)

void UnitsGatherPoint::Reflect(Reflector& r) {
    r("CellSize", CellSize)("FieldWidthInCells", FieldWidthInCells, {1, INT_MAX});
}

Vec3 UnitsGatherPoint::GetCellPos(int cell) const {
    // A width below 1 set from code is read as one cell per row, not divided by.
    const int width = std::max(1, FieldWidthInCells);
    const int column = cell % width;
    const int row = cell / width;
    const SceneObject& o = object();
    return o.position() + o.right() * (CellSize * float(column)) - o.forward() * (CellSize * float(row));
}

Vec3 UnitsGatherPoint::AddSoldier(Strat_Pickable* Sldr) {
    for (size_t i = 0; i < Soldiers.size(); ++i) {
        const Strat_Pickable* held = Soldiers[i].get();
        if (held && !held->destroyQueued() && !held->object().destroyQueued()) continue;
        Soldiers[i] = Sldr;
        return GetCellPos(int(i));
    }
    Soldiers.emplace_back(Sldr);
    return GetCellPos(int(Soldiers.size()) - 1);
}

void UnitsGatherPoint::OnTick() {
    // A unit the character carried away leaves its cell to the next one trained.
    for (Ref<Strat_Pickable>& r : Soldiers)
        if (const Strat_Pickable* p = r.get(); p && p->Picked) r = nullptr;
}

} // namespace strat
