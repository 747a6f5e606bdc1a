#pragma once
// A simulated body: the colliders on its object and on child objects without a body of their
// own move with it. Dynamic bodies are moved by the simulation and write their pose back to
// the object after each step; kinematic ones are moved by code and push dynamic bodies.
// Units: metres, seconds, kilograms; angular velocity in degrees per second. The centre of
// mass is the object's origin.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btRigidBody;

namespace strat {

class PhysicsWorld;

enum class ForceMode {
    Force,          // newtons, over the next step (mass matters)
    Impulse,        // newton-seconds, at once (mass matters)
    VelocityChange, // metres per second, at once
    Acceleration,   // metres per second squared, over the next step
};
STRAT_ENUM_NAMES(ForceMode, "Force", "Impulse", "VelocityChange", "Acceleration")

class PhysicsBody : public Component {
public:
    float Mass = 1;           // kilograms, > 0
    bool IsKinematic = false; // moved by code, not by forces
    bool UseGravity = true;
    float Drag = 0; // linear slow-down per second (v shrinks by 1 / (1 + Drag * dt) each step)
    float AngularDrag = 0.05f;
    bool FreezeRotation = false; // forces never turn it (standing units)
    void Reflect(Reflector& r) override {
        r("Mass", Mass)("IsKinematic", IsKinematic)("UseGravity", UseGravity)("Drag", Drag)(
            "AngularDrag", AngularDrag)("FreezeRotation", FreezeRotation);
    }

    // Between steps this is the mean velocity over the last step, which is what carries the
    // body along an exact parabola under constant forces.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const; // degrees per second about each world axis
    void SetAngularVelocity(const Vec3& degreesPerSecond);

    // Does nothing to a kinematic body; see awaitingSimulation for one just released.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    // Pushes the body away from `point`: the push along (body centre - (point lowered by
    // upwardsModifier)) is force * (1 - d / radius), where d is the distance from `point` to
    // the nearest point of the body's collider bounds; nothing beyond the radius. A radius of 0
    // or less means full force at any distance.
    void AddExplosionForce(float force, const Vec3& point, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    // True while the simulation moves it (registered, not kinematic).
    bool simulated() const;
    // Live and no longer kinematic, but not simulated before the next step: forces given now
    // (AddForce, AddExplosionForce) are kept and applied at that step.
    bool awaitingSimulation() const;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsWorld;
    btRigidBody* rigid() const; // null unless simulated
    void MarkVelocitySet();
    int32_t entry_ = -1;
    PhysicsWorld* physics_ = nullptr;
    Vec3 velocity_{0};        // kept while not simulated
    Vec3 angularVelocity_{0}; // radians per second, kept while not simulated
};

// A force (and torque) applied to the body on the same object at every step, world frame.
class ConstantForce : public Component {
public:
    Vec3 Force{0};  // newtons
    Vec3 Torque{0}; // newton-metres
    void Reflect(Reflector& r) override { r("Force", Force)("Torque", Torque); }
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace strat
