#pragma once
// Where trained units line up: a grid on the ground, rows of FieldWidthInCells cells running
// along the point's right and stacking backwards, away from the way the units face. A cell is
// held by its unit until that unit is gone or carried off by the character.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class Strat_Pickable;

class UnitsGatherPoint : public Component {
public:
    float CellSize = 2;                        // units between neighbouring cells
    int FieldWidthInCells = 3;                 // cells per row, at least 1
    std::vector<Ref<Strat_Pickable>> Soldiers; // occupant by cell number; an entry may be empty

    // Gives Sldr the first free cell (or a new one at the end) and returns its world position.
    Vec3 AddSoldier(Strat_Pickable* Sldr);
    Vec3 GetCellPos(int cell) const;

    void Reflect(Reflector& r) override;
    void OnTick() override;
};

} // namespace strat
