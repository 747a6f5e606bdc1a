#pragma once
// Trains a unit for each payment at its zone: the unit appears on the first point of the way
// out, walks it to a free cell of the gathering spot (a unit that cannot walk stays where it
// appeared), and the zone opens again for the next one.
//
// The zone re-opens only once the cool-down is over and every paid coin has landed: a coin
// still in the air would otherwise count toward the next unit, which would then stop one coin
// short and never be trained. A barracks with nothing to train leaves its zone closed.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class MovePath;
class Strat_BaseTurret;
class Strat_PayZone;
class UnitsGatherPoint;

class Strat_Barracks : public Component {
public:
    static constexpr float kBuyCooldown = 0.5f; // seconds before the zone may re-open

    Ref<Strat_PayZone> BuyZone;                        // required
    Ref<MovePath> SpawnPath;                           // may be empty: units appear at the barracks
    std::vector<Ref<Strat_BaseTurret>> SpawnTemplates; // required, one drawn at random per unit
    Ref<UnitsGatherPoint> GatheringSpot;               // may be empty

    void Bought();
    bool Flushing() const { return flush; }
    // The unit trained last (for the level's bookkeeping); null before the first.
    SceneObject* LastTrained() const { return last_.get(); }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    const Strat_BaseTurret* DrawTemplate() const;
    // The way out for a new unit: never empty.
    std::vector<Vec3> WayOut() const;

    float _BuyCD = kBuyCooldown;
    bool flush = false;
    Ref<SceneObject> last_;
};

} // namespace strat
