#pragma once
// Carries a bomb on a ballistic arc: the launcher sets the physics body's velocity and the
// simulation does the rest, under the world's gravity times GravityModifier. Each launch has
// 10 s of flight; the flight also ends when the bomb falls below -20.
#include "engine/core/Component.h"

namespace strat {

class PhysicsBody;
class Strat_Projectile;

class Strat_BombPropagator : public Component {
public:
    static constexpr float kFlightSeconds = 10;
    static constexpr float kLowestHeight = -20;

    Ref<Strat_Projectile> projectile; // the hitting part; the launcher fills owner and damage
    Ref<PhysicsBody> m_Rigidbody;     // moves the bomb
    float GravityModifier = 1;        // multiple of the world's gravity

    float GravityMod() const { return GravityModifier; }
    float Distance() const { return distance; }
    void SetDistance(float d) { distance = d; }
    Vec3 Velocity() const;
    void SetVelocity(const Vec3& v);
    // Turns the bomb to face along its velocity, when it has one.
    void Normalize();

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnEnabled() override { flightLeft_ = kFlightSeconds; }
    void OnStart() override;
    void OnTick() override;

private:
    void EndFlight();
    float distance = 0;
    float flightLeft_ = kFlightSeconds; // restarted on every enable: a reused bomb gets its 10 s too
};

} // namespace strat
