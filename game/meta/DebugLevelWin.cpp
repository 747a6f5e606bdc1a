/*
 * Lets a key press or the Win action finish the level: the finish is registered first, then the
 * next scene is requested.
 */
#include "game/meta/DebugLevelWin.h"

#include "engine/core/Action.h"
#include "game/meta/MetaServices.h"
#include "game/meta/ScenesLoader.h"

namespace strat {

STRAT_REGISTER_COMPONENT(DebugLevelWin)
STRAT_REGISTER_ACTION(DebugLevelWin, Win)

void DebugLevelWin::OnTick() {
    if (world().input().KeyDown(WinKey)) Win();
}

void DebugLevelWin::Win() {
    ScenesLoader* loader = MetaServices::Of(world()).scenesLoader;
    // While a load is pending the call is ignored, so a second press can't register another
    // finish.
    if (!loader || world().sceneLoadPending()) return;
    loader->RegisterFinishScene();
    loader->NextScene();
}

} // namespace strat
