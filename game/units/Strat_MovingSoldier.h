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

    // A point counts as passed this close when walking straight, and reached this close (flat)
    // when the agent walks; the agent is sent only while farther than kAgentSendDistance.
    static constexpr float kStraightPassDistance = 0.6f;
    static constexpr float kAgentReachDistance = 0.2f;
    static constexpr float kAgentSendDistance = 0.5f;
    // Farther off the goal than this, the soldier turns on the spot before it walks on.
    static constexpr float kWalkConeDegrees = 15;
    static constexpr float kExternalTurnSpeed = 180; // degrees/s, for TryAttackExternal
    static constexpr float kSettleProbe = 3;         // how far Settle looks for the mesh

    void MoveOnPath(std::vector<Vec3> Path, bool useNavigation);
    void MoveOnPath(std::vector<Vec3> Path, bool useNavigation, Vec3 FacingDirectionOnDestination);
    void TryAttackExternal();
    void Revive();
    void Settle() override;
    // Picked up or put down: it stops walking and leaves the navigation (both off) until it
    // settles.
    void OnPicked() override;
    void OnPlaced() override;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnEnabled() override;
    void OnTick() override;

private:
    void WalkStraight(float dt);
    void WalkWithAgent();
    void ExternalControl(float dt);
    void Stand();
    // Switches the agent on; a mesh snap that Settle left for now is done first.
    void EnableAgent();
    // Moves the unit to the mesh point nearest it (within kSettleProbe), if there is one.
    void SnapToMesh();
    void SetAgent(bool on);
    void SetObstacle(bool on);
    void ShowRun(bool run);
    void ShowAlive(bool alive);

    bool agentSent_ = false; // the agent was given the current path point
    bool snapPending_ = false;
    int run_ = -1; // last "Run" written; -1: not yet
    int alive_ = -1;
};

} // namespace strat
