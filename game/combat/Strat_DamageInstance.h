#pragma once
// One hit, built by the attacker and handed to the target's health controller and its listeners.
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace strat {

class Strat_HealthController;

struct Strat_DamageInstance {
    float Damage = 0;                  // hit points to remove
    Vec3 Velocity{0};                  // travel direction of the hit; the hit effect faces along it
    float Force = 0;                   // push strength of the projectile
    Ref<Strat_HealthController> Owner; // the attacker; may be empty
    Vec3 ContactPoint{0};              // world point of contact; the hit effect goes here
};

} // namespace strat
