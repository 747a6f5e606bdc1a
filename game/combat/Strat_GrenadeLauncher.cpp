/*
 * Fires bombs from the muzzle whenever the base weapon's shot timing calls for one. A shot takes a
 * bomb from the pool, sets up its projectile against the target, and then gives the body a launch
 * velocity computed from the distance and the bomb's own facing.
 */
#include "game/combat/Strat_GrenadeLauncher.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/combat/Strat_BombPropagator.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_GrenadeLauncher)

void Strat_GrenadeLauncher::Reflect(Reflector& r) {
    Strat_BaseWeapon::Reflect(r);
    r("bombTemplate", bombTemplate)("shootPhysicsPower", shootPhysicsPower);
}

void Strat_GrenadeLauncher::CheckContent(std::vector<FieldFault>& faults) const {
    CheckTimings(faults);
    if (!bombTemplate) faults.push_back({"bombTemplate", "a grenade launcher needs the bomb it fires"});
}

Vec3 Strat_GrenadeLauncher::CalculateVelocity(const Strat_BombPropagator& bullet, const Vec3& origin,
                                              const Vec3& destination) const {
    const float g = glm::length(world().System<PhysicsWorld>().gravity());
    // Distance 20, power 0.555, gravity 9.81 and modifier 1 give about 108.9, so a speed near
    // 10.4. As gravity and modifier sit under the root, raising them speeds up the bomb but keeps
    // the shape of its arc.
    const float square = glm::distance(origin, destination) * shootPhysicsPower * g * bullet.GravityMod();
    const float speed = square > 0 && std::isfinite(square) ? std::sqrt(square) : 0;
    const Vec3 fwd = bullet.object().forward();
    const float len = glm::length(fwd);
    if (!(len > 0.00001f)) return Vec3(0);
    return fwd / len * speed;
}

void Strat_GrenadeLauncher::FireBomb() {
    // The owner clears its target for a frame while it re-chooses: a shot due then is dropped.
    const Strat_HealthController* target = Target.get();
    const Strat_BombPropagator* templ = bombTemplate.get();
    GameManager* gm = GameManager::Instance();
    if (!target || !templ || !gm || !gm->PoolManager) return;
    SceneObject& muzzle = Muzzle();
    // The bomb must spawn with the muzzle's rotation, because CalculateVelocity reads the launch
    // direction from the bomb and not from the muzzle.
    auto* bomb = gm->PoolManager->Spawn<Strat_BombPropagator>(ToolBox::PoolType::Bullets, &templ->object(),
                                                              muzzle.position(), muzzle.rotation());
    if (!bomb) return;
    if (Strat_Projectile* p = bomb->projectile.get()) LaunchAt(*p);
    const Strat_HealthController* owner = Owner.get();
    // Distance is measured from the owner's position when there is one, so the muzzle's offset
    // does not alter the speed.
    const Vec3 origin = owner ? owner->object().position() : muzzle.position();
    bomb->SetVelocity(CalculateVelocity(*bomb, origin, target->object().position()));
}

void Strat_GrenadeLauncher::MaintainShooting() {
    // The callback returns true even when FireBomb gave up without a bomb, for example for lack of
    // a target.
    AdvanceShots([this](TurretShotHelper&) {
        FireBomb();
        return true;
    });
}

} // namespace strat
