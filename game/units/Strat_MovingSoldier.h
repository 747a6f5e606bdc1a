#pragma once
// The player's infantry: walks a path (straight-line steering as a navigation obstacle, or as a
// navigation agent), then stands, picks the nearest enemy in sight, turns and fires. Carried and
// put down like any pickable, revived, and steerable from outside in the squad mode.
#include "game/units/Strat_SoldierTurret.h"

#include <vector>

namespace strat {

class NavAgent;

class Strat_MovingSoldier : public Strat_SoldierTurret {
public:
    float MoveSpeed = 3;
    std::vector<Vec3> MovePath;
    int _pid = 0;
    bool CompletedMove = false;
    bool MovingAlongPath = false;
    Ref<NavAgent> NMA;
    bool useNMA = false;
    int cacheframe = 1;
    bool Autoshoot = true;
    bool ExternalMoveControll = false;
    Vec3 ExternalMoveVector{0};
    Vec3 ExternalMovePoint{0};
    bool RotateOnDest = false;
    Vec3 RotateOnDestFwd{0};
    bool NMAscheduled = false;

    void MoveOnPath(std::vector<Vec3> Path, bool useNavigation);
    void MoveOnPath(std::vector<Vec3> Path, bool useNavigation, Vec3 FacingDirectionOnDestination);
    void TryAttackExternal();
    void Revive();
    void Settle() override;

    void Reflect(Reflector& r) override;
};

} // namespace strat
