#pragma once
// Buys plane flights at a pay zone: the zone's filled action starts a flight, and the zone is
// opened for the next purchase once the coins of this one have all landed in it (CD seconds
// after the purchase at the earliest). Opened while coins still fly, the late ones would count
// towards the next flight without buying it, and the zone would stay full for good.
#include "engine/core/Component.h"

namespace strat {

class Strat_PayZone;
class Strat_Plane;

class Strat_PlaneBuy : public Component {
public:
    Ref<Strat_PayZone> PayZone; // required
    float CD = 0.2f;            // seconds before the zone may open again; set at start
    float _cd = -1;             // seconds left of that; below 0: not counting
    Ref<Strat_Plane> Plane;     // required

    // The pay zone's filled action.
    void Payed();
    // Waiting to open the zone again.
    bool reopening() const { return reopen_; }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    bool reopen_ = false;
};

} // namespace strat
