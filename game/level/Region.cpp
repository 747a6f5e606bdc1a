#include "game/level/Region.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Region)

void Region::Reflect(Reflector& r) {
    r("RegionID", RegionID)("PlayerBase", PlayerBase)("PlayerStartPoint", PlayerStartPoint);
}

void Region::StartRegion() {}
void Region::MarkCaptured() {}
void Region::EnableBase() {}
void Region::DisableBase() {}

} // namespace strat
