/*
 * Runs the flight of one bomb: at start it gives the physics body its share of gravity, then each
 * tick counts the remaining time down and checks the height until one of the two ends the flight.
 * Ending goes through the projectile when it can, and otherwise puts this object back in the pool,
 * or switches it off when there is no pool.
 */
#include "game/combat/Strat_BombPropagator.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BombPropagator)

void Strat_BombPropagator::Reflect(Reflector& r) {
    r("projectile", projectile)("m_Rigidbody", m_Rigidbody)("GravityModifier", GravityModifier);
    r("distance", distance);
}

void Strat_BombPropagator::CheckContent(std::vector<FieldFault>& faults) const {
    if (!m_Rigidbody) faults.push_back({"m_Rigidbody", "a bomb needs the physics body that carries it"});
    if (!projectile) faults.push_back({"projectile", "a bomb needs the Strat_Projectile that hits"});
}

Vec3 Strat_BombPropagator::Velocity() const {
    const PhysicsBody* body = m_Rigidbody.get();
    return body ? body->velocity() : Vec3(0);
}

void Strat_BombPropagator::SetVelocity(const Vec3& v) {
    if (PhysicsBody* body = m_Rigidbody.get()) body->SetVelocity(v);
}

void Strat_BombPropagator::Normalize() {
    const Vec3 v = Velocity();
    if (glm::length(v) > 0.00001f) object().SetRotation(math::LookRotation(v));
}

void Strat_BombPropagator::OnStart() {
    PhysicsBody* body = m_Rigidbody.get();
    if (!body || GravityModifier == 1) return;
    // The body's own gravity is exactly the world's; any other share comes as a steady force.
    body->UseGravity = false;
    SceneObject& bo = body->object();
    ConstantForce* force = bo.GetComponent<ConstantForce>();
    if (!force) force = bo.AddComponent<ConstantForce>();
    // Mass turns the acceleration into a force: with GravityModifier 0.5 and Mass 2 the force
    // equals gravity times 1, which pulls the body at half gravity. It is worked out here and not
    // per tick, so a later change to either value has no effect on it.
    force->Force = world().System<PhysicsWorld>().gravity() * GravityModifier * body->Mass;
}

void Strat_BombPropagator::OnTick() {
    flightLeft_ -= world().time().deltaTime;
    if (flightLeft_ <= 0 || object().position().y < kLowestHeight) EndFlight();
}

void Strat_BombPropagator::EndFlight() {
    // Only an unexpired projectile on this very object is left to finish the flight.
    if (Strat_Projectile* p = projectile.get(); p && !p->expired && &p->object() == &object()) {
        p->EndFlight();
        return;
    }
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        gm->PoolManager->Despawn(&object());
    else
        object().SetActive(false);
}

} // namespace strat
