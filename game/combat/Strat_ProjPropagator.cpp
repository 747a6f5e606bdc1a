#include "game/combat/Strat_ProjPropagator.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/combat/Strat_Projectile.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_ProjPropagator)

void Strat_ProjPropagator::OnTick() {
    const float dt = world().time().deltaTime;
    SceneObject& o = object();
    o.SetPosition(o.position() + o.forward() * (Velocity * dt));
    Lifetime -= dt;
    if (Lifetime > 0) return;
    // A miss: the flight is over and the copy must be free for the next shot.
    if (auto* projectile = GetComponent<Strat_Projectile>(); projectile && !projectile->expired) {
        projectile->EndFlight();
        return;
    }
    GameManager* gm = GameManager::Instance();
    if (gm && gm->PoolManager)
        gm->PoolManager->Despawn(&o);
    else
        o.SetActive(false);
}

} // namespace strat
