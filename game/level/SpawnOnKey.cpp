/*
 * Spawns copies of a template by key or by button, in both cases only while DebugOn finds a level
 * manager with Debug set.
 */
#include "game/level/SpawnOnKey.h"

#include "engine/core/Action.h"
#include "engine/input/Input.h"
#include "game/level/Strat_LevelManager.h"
#include "game/player/Strat_Player.h"

namespace strat {

STRAT_REGISTER_COMPONENT(SpawnOnKey)
STRAT_REGISTER_ACTION(SpawnOnKey, ButtonSpawnClick)

void SpawnOnKey::Reflect(Reflector& r) { r("SpawnTemplate", SpawnTemplate); }

void SpawnOnKey::CheckContent(std::vector<FieldFault>& faults) const {
    if (!SpawnTemplate) faults.push_back({"SpawnTemplate", "names no template"});
}

bool SpawnOnKey::DebugOn() {
    const Strat_LevelManager* m = Strat_LevelManager::Instance(world());
    return m && m->Debug;
}

void SpawnOnKey::OnTick() {
    // Debug is read at the moment of the key press, so it can be switched while the level runs.
    if (spawned || !world().input().KeyDown(Key::A) || !DebugOn()) return;
    const SceneObject* templ = SpawnTemplate.get();
    if (!templ) return;
    world().Instantiate(*templ);
    // Set only after a copy was made, so a press without a template does not use up the single
    // spawn.
    spawned = true;
}

void SpawnOnKey::ButtonSpawnClick() {
    const SceneObject* templ = SpawnTemplate.get();
    const Strat_Player* player = Strat_Player::Instance(world());
    if (!templ || !player || !DebugOn()) return;
    // Takes the character's position but keeps the template's own rotation.
    world().Instantiate(*templ, player->object().position(), templ->rotation());
}

} // namespace strat
