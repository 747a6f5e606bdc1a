/*
 * Holds an actor's loose physics pieces ready, throws them at its death and puts them back when it
 * revives. Start records each piece's local pose and hooks the health controller's death and
 * revive events. The death handler marks the pieces released, and the revive handler acts only on
 * that mark.
 */
#include "game/combat/Strat_PhysOnDeath.h"

#include "engine/core/ComponentType.h"
#include "engine/physics/PhysicsBody.h"
#include "game/combat/Strat_HealthController.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PhysOnDeath)

void Strat_PhysOnDeath::CheckContent(std::vector<FieldFault>& faults) const {
    if (!HC) faults.push_back({"HC", "released pieces need the health controller they watch"});
}

void Strat_PhysOnDeath::OnStart() {
    poses_.clear();
    poses_.reserve(Bodies.size());
    for (const Ref<PhysicsBody>& b : Bodies) {
        const PhysicsBody* body = b.get();
        // An empty entry still gets a default pose, so poses_[i] keeps matching Bodies[i].
        poses_.push_back(body ? Pose{body->object().localPosition(), body->object().localRotation(),
                                     body->object().activeSelf()}
                              : Pose{});
    }
    if (Strat_HealthController* hc = HC.get()) {
        // The listeners look this component up through the Ref at each call, so they do nothing
        // once it is gone.
        Ref<Strat_PhysOnDeath> self(this);
        hc->OnDeath.Add([self](const Strat_DamageInstance& d) {
            if (Strat_PhysOnDeath* s = self.get()) s->OnDeath(d);
        });
        hc->OnRevive.Add([self] {
            if (Strat_PhysOnDeath* s = self.get()) s->Rearm();
        });
    }
}

Vec3 Strat_PhysOnDeath::BlastCentre() const {
    const SceneObject& o = object();
    const Quat q = o.rotation();
    // ForceShift (0, 2, 0) on an upright object at (10, 0, 5) gives (10, 2, 5).
    return o.position() + math::Forward(q) * ForceShift.z + math::Right(q) * ForceShift.x +
           math::Rotate(q, Vec3(0, 1, 0)) * ForceShift.y;
}

void Strat_PhysOnDeath::OnDeath(const Strat_DamageInstance&) {
    released_ = true;
    const Vec3 centre = BlastCentre();
    for (const Ref<PhysicsBody>& b : Bodies) {
        PhysicsBody* body = b.get();
        if (!body) continue;
        // Must come off first: a kinematic body does not respond to forces.
        body->IsKinematic = false;
        body->object().SetActive(true);
        // Simulated from the next step on; the engine keeps the push until then.
        body->AddExplosionForce(ExplForce, centre, kBlastRadius, 0, ForceMode::Force);
    }
}

void Strat_PhysOnDeath::Rearm() {
    if (!released_) return;
    released_ = false;
    for (size_t i = 0; i < Bodies.size(); ++i) {
        PhysicsBody* body = Bodies[i].get();
        if (!body) continue;
        body->IsKinematic = true;
        // Clears the motion left from the throw.
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
        // A piece added to Bodies after start has no recorded pose; it is held where it is.
        if (i < poses_.size()) {
            body->object().SetLocalPosition(poses_[i].position);
            body->object().SetLocalRotation(poses_[i].rotation);
            body->object().SetActive(poses_[i].active);
        }
    }
}

} // namespace strat
