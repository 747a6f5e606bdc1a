#pragma once
// Flies a shot straight ahead along its forward direction. When its flight time runs out the
// flight ends (a shell leaves its blast) and the shot goes back to its pool; every spawn flies
// the full designer time again.
#include "engine/core/Component.h"

namespace strat {

class Strat_ProjPropagator : public Component {
public:
    float Velocity = 0; // units per second
    float Lifetime = 0; // seconds of flight left

    void Reflect(Reflector& r) override { r("Velocity", Velocity)("Lifetime", Lifetime); }
    void OnCreate() override { flightTime_ = Lifetime; }
    void OnEnabled() override { Lifetime = flightTime_; }
    void OnTick() override;

private:
    float flightTime_ = 0; // the designer's Lifetime, kept from creation
};

} // namespace strat
