/*
 * Spawns a blast projectile from the pool at the end of a shot's flight and hands it the shot's
 * owner, side and damage. Without a template or a pool manager nothing is spawned.
 */
#include "game/combat/Strat_Projectile_Explosion.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/combat/Strat_HealthController.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Projectile_Explosion)

void Strat_Projectile_Explosion::Reflect(Reflector& r) {
    r("MyProj", MyProj)("ExplosionTemplate", ExplosionTemplate);
}

void Strat_Projectile_Explosion::OnCreate() {
    if (!MyProj) MyProj = GetComponent<Strat_Projectile>();
}

void Strat_Projectile_Explosion::OnStart() { MyProj = GetComponent<Strat_Projectile>(); }

void Strat_Projectile_Explosion::FlightEnded() {
    const Strat_Projectile* templ = ExplosionTemplate.get();
    GameManager* gm = GameManager::Instance();
    if (!templ || !gm || !gm->PoolManager) return;
    Vec3 at = object().position();
    at.y = std::max(at.y, 0.0f);
    auto* blast = gm->PoolManager->Spawn<Strat_Projectile>(ToolBox::PoolType::Bullets, &templ->object(), at,
                                                           Quat(1, 0, 0, 0));
    if (!blast) return;
    // Settings go before Launch, since both write ContactDamage and the later one wins: template
    // damage 5 and shot damage 20 make a blast of 20.
    blast->CopySettings(*templ);
    const Strat_Projectile* shot = MyProj.get();
    if (!shot) shot = GetComponent<Strat_Projectile>();
    // With no shot to read, the blast has no owner or side and keeps the template's damage.
    if (shot)
        blast->Launch(shot->Owner.get(), shot->EffectiveTeam(), shot->ContactDamage);
    else
        blast->Launch(nullptr, -1, templ->ContactDamage);
}

} // namespace strat
