#pragma once
// How waves and level scripts set up an enemy. On a fresh copy the spawner calls, in this order
// and in the frame the copy is made (before its start): SpawnAtPoint, SetPath, SetDamage,
// SetHealth. Enemies already placed in the level get only their path.
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class IWaveSpawnable {
public:
    virtual ~IWaveSpawnable() = default;
    // The route in world space, walked from its first point. Empty: the enemy fights where it stands.
    virtual void SetPath(std::vector<Vec3> Path) = 0;
    virtual void SetDamage(float d) = 0;
    virtual void SetHealth(float h) = 0;
    virtual void SpawnAtPoint(Vec3 p) = 0;
};

} // namespace strat
