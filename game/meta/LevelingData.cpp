#include "game/meta/LevelingData.h"

#include "game/meta/MetaServices.h"

namespace strat {

LevelingData& LevelingData::CurrentLevelingData() { return *MetaServices::Current().leveling; }
LevelingData& LevelingData::CurrentLevelingData(World& world) { return *MetaServices::Of(world).leveling; }

} // namespace strat
