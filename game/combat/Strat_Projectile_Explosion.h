#pragma once
// Leaves a second projectile, the blast, where a shot's flight ends. The projectile on the same
// object tells it when that happens (used up, timed out, below the floor, flight time over);
// being switched off for any other reason (a pool filled in advance, a scene unloading, a
// parent deactivated) leaves nothing.
#include "engine/core/Component.h"

namespace strat {

class Strat_Projectile;

class Strat_Projectile_Explosion : public Component {
public:
    Ref<Strat_Projectile> MyProj;            // the shot on the same object
    Ref<Strat_Projectile> ExplosionTemplate; // the blast; may be empty

    // Spawns the blast from the Bullets pool with the template's settings and the shot's owner,
    // side and damage. The blast sits at the shot's position, raised to the ground when the
    // shot ended below it (a blast under the floor would be used up by the floor rule at once).
    void FlightEnded();

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnStart() override;
};

} // namespace strat
