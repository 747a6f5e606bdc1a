/*
 * Holds a spawn point's settings and registers SpawnAnim as an action; its short 0.01 blend makes
 * the switch nearly immediate, and without an animator nothing happens.
 */
#include "game/level/EnemySpawner.h"

#include "engine/anim/Animator.h"
#include "engine/core/Action.h"
#include "game/level/MovePath.h"

namespace strat {

STRAT_REGISTER_COMPONENT(EnemySpawner)
STRAT_REGISTER_ACTION(EnemySpawner, SpawnAnim)

void EnemySpawner::Reflect(Reflector& r) {
    r("Anmtr", Anmtr)("SpawnPoint", SpawnPoint)("MovePath", MovePath);
}

void EnemySpawner::SpawnAnim() {
    if (Animator* a = Anmtr.get()) a->CrossFade("spawn", 0.01f);
}

} // namespace strat
