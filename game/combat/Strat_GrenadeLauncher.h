#pragma once
// A weapon that lobs a physics-driven bomb instead of flying a straight shot: the launch speed
// follows from the distance to the target and the muzzle's pitch sets the angle.
#include "game/combat/Strat_BaseWeapon.h"

namespace strat {

class Strat_BombPropagator;

class Strat_GrenadeLauncher : public Strat_BaseWeapon {
public:
    Ref<Strat_BombPropagator> bombTemplate;
    float shootPhysicsPower = 0.555f; // factor of the launch speed

    // Speed sqrt(distance * shootPhysicsPower * |gravity| * the bomb's GravityModifier) along
    // the bomb's forward direction; zero when that product is not positive or the bomb has no
    // direction, so no NaN reaches a body.
    Vec3 CalculateVelocity(const Strat_BombPropagator& bullet, const Vec3& origin,
                           const Vec3& destination) const;

    void MaintainShooting() override;
    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;

private:
    void FireBomb();
};

} // namespace strat
