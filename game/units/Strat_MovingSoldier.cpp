#include "game/units/Strat_MovingSoldier.h"

#include "engine/core/ComponentType.h"
#include "engine/nav/NavAgent.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_MovingSoldier)

void Strat_MovingSoldier::Reflect(Reflector& r) {
    Strat_SoldierTurret::Reflect(r);
    r("MoveSpeed", MoveSpeed)("NMA", NMA)("Autoshoot", Autoshoot);
}

void Strat_MovingSoldier::MoveOnPath(std::vector<Vec3> Path, bool useNavigation) {
    MovePath = std::move(Path);
    _pid = 0;
    useNMA = useNavigation;
    CompletedMove = false;
    MovingAlongPath = true;
    cacheframe = 1;
    RotateOnDest = false;
}

void Strat_MovingSoldier::MoveOnPath(std::vector<Vec3> Path, bool useNavigation,
                                     Vec3 FacingDirectionOnDestination) {
    MoveOnPath(std::move(Path), useNavigation);
    RotateOnDestFwd = Vec3(FacingDirectionOnDestination.x, 0, FacingDirectionOnDestination.z);
    RotateOnDest = true;
}

void Strat_MovingSoldier::TryAttackExternal() {}
void Strat_MovingSoldier::Revive() {}
void Strat_MovingSoldier::Settle() {}

} // namespace strat
