/*
 * Handles the two restart buttons, which share restarting_ so that only the first press reaches
 * the loader.
 */
#include "game/level/Strat_FailScreen.h"

#include "engine/core/Action.h"
#include "game/meta/MetaServices.h"
#include "game/meta/ScenesLoader.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_FailScreen)
STRAT_REGISTER_ACTION(Strat_FailScreen, RestartFull)
STRAT_REGISTER_ACTION(Strat_FailScreen, RestartCheckpoint)

void Strat_FailScreen::RestartFull() {
    if (restarting_) return;
    restarting_ = true;
    // Time scale belongs to the running world, so it is put back to normal before the loader is
    // asked for a scene.
    world().SetTimeScale(1);
    if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader) loader->RestartSceneFromStart();
}

void Strat_FailScreen::RestartCheckpoint() {
    if (restarting_) return;
    restarting_ = true;
    world().SetTimeScale(1);
    if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader) loader->LoadCurrentLevel();
}

} // namespace strat
