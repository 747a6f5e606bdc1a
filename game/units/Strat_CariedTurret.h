#pragma once
// A turret mounted on a vehicle. It fights like a standing turret and, with DieWithCar, dies
// together with its vehicle: the vehicle's killer deals it a 9999 hit, so its own death
// listeners and drops run as for any other death.
#include "game/units/Strat_SoldierTurret.h"

namespace strat {

class Strat_CariedTurret : public Strat_SoldierTurret {
public:
    Ref<Strat_HealthController> CarOwner; // the carrying vehicle's controller, set by Link
    bool DieWithCar = false;
    Vec2 MinMaxAngle{-180, 180}; // degrees, the sector NereastTargetInVision looks in
    float _retrgt = 0;           // its own retarget timer

    static constexpr float kDieWithCarDamage = 9999;

    // Ties the turret to the vehicle's controller; called once by the vehicle at its start.
    void Link(Strat_HealthController* nco);
    // Listener of the vehicle's death.
    void OwnerDied(const Strat_DamageInstance& d);
    void OnDeath(const Strat_DamageInstance& d) override;
    // NereastTarget within MinMaxAngle (exclusive at both ends) of the vehicle's forward
    // direction, positive to the right.
    Strat_HealthController* NereastTargetInVision(const TargetList& list) const;
    // The weapon damage the turret was made with, read the first time it is asked for: wave
    // scaling works from it, so a vehicle reused from a pool is not scaled twice.
    float DesignDamage();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    float designDamage_ = 0;
    bool designRead_ = false;
    bool linked_ = false;
};

} // namespace strat
