/*
 * Gives game code access to a body's motion, whether or not it is being simulated. Calls go to the
 * Bullet rigid body when rigid() finds one; otherwise velocities are kept in the component, and
 * pushes to a body just released from kinematic are queued in its PhysicsWorld entry. The world's
 * sync loads those velocities and replays the queue when the body enters the simulation. Enabling
 * registers the component, which gives it the entry index the other methods rely on.
 */
#include "engine/physics/PhysicsBody.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <limits>

namespace strat {

btRigidBody* PhysicsBody::rigid() const {
    // Unregistering resets entry_ but leaves physics_ set, so both have to be checked.
    if (!physics_ || entry_ < 0) return nullptr;
    auto& e = physics_->impl_->bodies[size_t(entry_)];
    return e.inWorld ? e.rb.get() : nullptr;
}

void PhysicsBody::MarkVelocitySet() {
    if (physics_ && entry_ >= 0) physics_->impl_->bodies[size_t(entry_)].kick = true;
}

bool PhysicsBody::simulated() const { return rigid() != nullptr; }

void PhysicsBody::OnEnabled() { world().System<PhysicsWorld>().Register(*this); }
void PhysicsBody::OnDisabled() {
    if (auto* pw = world().FindSystem<PhysicsWorld>()) pw->Unregister(*this);
}

Vec3 PhysicsBody::velocity() const {
    if (btRigidBody* rb = rigid()) return FromBt(rb->getLinearVelocity());
    return velocity_;
}

void PhysicsBody::SetVelocity(const Vec3& v) {
    if (btRigidBody* rb = rigid()) {
        rb->setLinearVelocity(ToBt(v));
        rb->activate(true);
        MarkVelocitySet();
    } else {
        // Not lost: UpdateBodyMode loads it into the rigid body when the simulation takes over.
        velocity_ = v;
    }
}

Vec3 PhysicsBody::angularVelocity() const {
    // Bullet and the stored copy both use radians; only the public interface is in degrees.
    const Vec3 w = rigid() ? FromBt(rigid()->getAngularVelocity()) : angularVelocity_;
    return w * math::kRad2Deg;
}

void PhysicsBody::SetAngularVelocity(const Vec3& degreesPerSecond) {
    const Vec3 w = degreesPerSecond * math::kDeg2Rad;
    if (btRigidBody* rb = rigid()) {
        rb->setAngularVelocity(ToBt(w));
        rb->activate(true);
    } else {
        angularVelocity_ = w;
    }
}

bool PhysicsBody::awaitingSimulation() const { return physics_ && entry_ >= 0 && !IsKinematic && !rigid(); }

void PhysicsBody::AddForce(const Vec3& f, ForceMode mode) {
    btRigidBody* rb = rigid();
    if (!rb) {
        // Released from kinematic since the last step: the push waits for the step that first
        // simulates it. Kinematic or not live: forces do nothing.
        if (awaitingSimulation()) {
            auto& e = physics_->impl_->bodies[size_t(entry_)];
            // Pushes of one mode add up until the step: 3 and then 4 along x wait as a single 7.
            e.pending[size_t(mode)] += f;
            e.hasPending = true;
        }
        return;
    }
    const btVector3 v = ToBt(f);
    switch (mode) {
    case ForceMode::Force:
        rb->applyCentralForce(v);
        break;
    case ForceMode::Acceleration:
        // Dividing by the inverse mass multiplies by the mass: at 2 kg the inverse is 0.5, so 3
        // m/s² becomes 6 N.
        rb->applyCentralForce(v / rb->getInvMass());
        break;
    case ForceMode::Impulse:
        rb->applyCentralImpulse(v);
        break;
    case ForceMode::VelocityChange:
        rb->setLinearVelocity(rb->getLinearVelocity() + v);
        break;
    }
    rb->activate(true);
}

void PhysicsBody::AddTorque(const Vec3& t, ForceMode mode) {
    btRigidBody* rb = rigid();
    // Unlike AddForce, this keeps nothing for a body still waiting for its first step.
    if (!rb) return;
    const btVector3 v = ToBt(t);
    const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
    switch (mode) {
    case ForceMode::Force:
        rb->applyTorque(v);
        break;
    case ForceMode::Impulse:
        rb->applyTorqueImpulse(v);
        break;
    case ForceMode::Acceleration:
        // Torque that gives this angular acceleration; nothing when rotation is locked.
        if (std::abs(invI.determinant()) > 1e-12f) rb->applyTorque(invI.inverse() * v);
        break;
    case ForceMode::VelocityChange:
        // setAngularVelocity ignores the angular factor, so it is applied here to keep a frozen
        // body from turning. The change is in radians per second, not degrees as in
        // SetAngularVelocity.
        rb->setAngularVelocity(rb->getAngularVelocity() + v * rb->getAngularFactor());
        break;
    }
    rb->activate(true);
}

void PhysicsBody::AddExplosionForce(float force, const Vec3& point, float radius, float upwardsModifier,
                                    ForceMode mode) {
    // Either condition guarantees a valid entry_, which the lookup below indexes with.
    if (!rigid() && !awaitingSimulation()) return;
    const Vec3 center = object().position();
    // Distance to the nearest point of the body's colliders (their boxes), else to its centre.
    float dist = glm::length(center - point);
    if (auto& e = physics_->impl_->bodies[size_t(entry_)]; !e.colliders.empty()) {
        dist = std::numeric_limits<float>::max();
        for (uint32_t i : e.colliders)
            if (Collider* c = physics_->impl_->proxies[i].collider; c && !c->IsTrigger)
                dist = std::min(dist, glm::length(c->ClosestPointOnBox(point) - point));
        // Still at the maximum when the body has only triggers, which do not count as its surface.
        if (dist == std::numeric_limits<float>::max()) dist = glm::length(center - point);
    }
    if (radius > 0 && dist > radius) return;
    // At radius 10 and distance 2.5 the push keeps 0.75 of its force.
    const float falloff = radius > 0 ? 1 - dist / radius : 1;
    // Only the direction uses the lowered point; the distance above does not. A centre 3 along x
    // from the point with upwardsModifier 4 gives (3, 4, 0), so a push along (0.6, 0.8, 0).
    Vec3 dir = center - (point - Vec3(0, upwardsModifier, 0));
    const float len = glm::length(dir);
    // A centre on the lowered point has no direction to normalise, so the push goes straight up.
    dir = len > 1e-6f ? dir / len : Vec3(0, 1, 0);
    AddForce(dir * (force * falloff), mode);
}

bool PhysicsBody::IsSleeping() const {
    btRigidBody* rb = rigid();
    // A body that is not simulated reports false, not asleep.
    return rb && !rb->isActive();
}

void PhysicsBody::WakeUp() {
    if (btRigidBody* rb = rigid()) rb->activate(true);
}

void ConstantForce::OnEnabled() { world().System<PhysicsWorld>().Register(*this); }
void ConstantForce::OnDisabled() {
    if (auto* pw = world().FindSystem<PhysicsWorld>()) pw->Unregister(*this);
}

} // namespace strat

STRAT_REGISTER_COMPONENT(strat::PhysicsBody)
STRAT_REGISTER_COMPONENT(strat::ConstantForce)
