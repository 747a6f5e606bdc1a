#pragma once
// Holds one unit and rebuilds it for coins. While the unit lives the bay's pay zone is off and
// its price tag hidden; when the unit dies both come up, and paying the price in full puts a new
// unit at the hold point in place of the wreck. The first unit is free. At each fought wave's
// end a wreck that was pushed or carried off goes back to the hold point.
#include "engine/core/World.h"
#include "game/level/WaveSubscription.h"

namespace strat {

class Strat_HealthController;
class Strat_PayZone;

class Strat_RepairBay : public Component {
public:
    Ref<Strat_PayZone> PayZone;
    Ref<Strat_HealthController> SpawnTemplate;
    Ref<Strat_HealthController> SHC; // the unit now in the bay
    Ref<SceneObject> HoldPoint;
    bool prevAlive = false;
    Ref<SceneObject> CostTag;

    // The pay zone's filled action: the wreck (if any) goes back to its pool, a new unit stands
    // at the hold point.
    void OnFilled();
    void WaveEnded();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;
    void OnDestroyed() override;

private:
    void SetTagShown(bool on);
    WaveSubscription sub_;
};

} // namespace strat
