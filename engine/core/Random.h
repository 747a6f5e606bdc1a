#pragma once
// Seedable random numbers with the same sequence on every platform and standard library
// (a PCG32 generator of our own; no std distributions), so a seeded run can be replayed.
#include "engine/core/Math.h"

#include <cstdint>

namespace strat {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    // Restarts the sequence; the same seed always gives the same draws.
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform in [0, 1], both ends included (a grid of 2^24 + 1 values).
    float Value();
    // Uniform in [min(a, b), max(a, b)], both ends included.
    float Range(float a, float b);
    // Uniform integer in [a, b): b is never returned; a when b <= a.
    int Range(int a, int b);
    Vec2 InsideUnitCircle(); // uniform over the disc of radius 1
    Vec3 InsideUnitSphere(); // uniform over the ball of radius 1
    Vec3 OnUnitSphere();     // uniform direction, length 1
    Quat Rotation();         // uniform over all rotations

private:
    uint64_t state_ = 0;
};

} // namespace strat
