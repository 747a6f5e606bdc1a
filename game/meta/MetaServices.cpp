/*
 * Gives each world a leveling record from the start and finds the running world's services,
 * aborting when no world runs.
 */
#include "game/meta/MetaServices.h"

#include "engine/core/Log.h"
#include "game/meta/LevelingData.h"
#include "game/meta/PlayerData.h"
#include "game/meta/UI_GlobalCanvas.h"

#include <cstdlib>

namespace strat {

MetaServices::MetaServices() : leveling(std::make_shared<LevelingData>()) {}
// Defined here because deleting currData needs the complete PlayerData.
MetaServices::~MetaServices() = default;

MetaServices& MetaServices::Current() {
    World* w = World::Current();
    if (!w) {
        log::Error("the saved game was used with no world running");
        std::abort();
    }
    return Of(*w);
}

} // namespace strat
