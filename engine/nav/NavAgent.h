#pragma once
// A unit that walks the navigation mesh. Each frame, in the navigation system's update, the agent
// steers along its path toward the destination, avoids the other agents, moves its object and
// turns it toward its motion at AngularSpeed. A disabled agent (or one whose object is inactive)
// neither moves nor steers, and forgets its path.
//
// Paths are searched when asked for (SetDestination), within a budget of searches per frame;
// beyond it the request waits for the next update and pathPending() is true meanwhile.
// The object may be moved from outside (SetPosition): a nudge of under a unit slides the agent
// along the mesh and it walks on; a longer jump puts it at the nearest mesh point there and
// searches its path again, as Warp does at once.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

namespace strat {

namespace nav {
struct AgentSim;
}
class NavMeshSystem;

// How hard an agent works to dodge the others; None also leaves it out of their pushing.
enum class NavAvoidance { None, Low, Medium, High };
STRAT_ENUM_NAMES(NavAvoidance, "None", "Low", "Medium", "High")

class NavAgent : public Component {
public:
    float Speed = 3.5f;         // units/s; 0: the agent only plans (moved by Move or Warp)
    float AngularSpeed = 120;   // degrees/s; 0: the object's rotation is left alone
    float Acceleration = 8;     // units/s²
    float StoppingDistance = 0; // the path counts as done this close to the destination
    float Radius = 0.5f;        // for avoidance; the mesh itself is baked for the scene's radius
    float Height = 2;
    bool AutoBraking = true; // slow down (at Acceleration) so as to stop at the destination
    NavAvoidance Avoidance = NavAvoidance::Medium;

    // Not designer fields: code switches them. With updatePosition off the agent moves on its own
    // (nextPosition()) and leaves the object where it is; with updateRotation off it never turns it.
    bool updatePosition = true;
    bool updateRotation = true;

    NavAgent();
    ~NavAgent() override;

    // Asks for a path to the mesh point nearest `target`. False (and no path) when the agent is not
    // live or not on the mesh, or no mesh lies near the target.
    bool SetDestination(Vec3 target);
    // The destination of the current path (on the mesh), else the last one asked for.
    Vec3 destination() const;
    // Halts at once, keeping the path; Resume walks on.
    void Stop();
    void Resume();
    bool isStopped() const;
    // Puts the agent (and its object) at the mesh point nearest `position`; a destination it had is
    // searched again from there. False, and nothing changes, when no mesh lies near.
    bool Warp(Vec3 position);
    // Moves by a world offset along the mesh surface, stopping at its boundary (walls, edges).
    void Move(Vec3 offset);
    // Drops the path (the agent stops steering; hasPath() turns false).
    void ResetPath();

    // Following a path that it has not finished.
    bool hasPath() const;
    // A path search has been asked for and not done yet.
    bool pathPending() const;
    // Along the path to the destination; 0 without a path. Past the few corners the agent looks
    // ahead, the rest is counted straight.
    float remainingDistance() const;
    // The next corner of the path it heads for; its own position without a path.
    Vec3 steeringTarget() const;
    Vec3 velocity() const;
    Vec3 desiredVelocity() const;
    // The point maxDistance ahead along the current path (its end when nearer). False without a
    // path.
    bool SamplePathPosition(float maxDistance, Vec3& out) const;
    // Placed on the mesh (live, and a mesh near its object).
    bool isOnNavMesh() const;
    // The agent's own position on the mesh (the object's when updatePosition is on).
    Vec3 nextPosition() const;

    void Reflect(Reflector& r) override {
        r("Speed", Speed)("AngularSpeed", AngularSpeed)("Acceleration", Acceleration);
        r("StoppingDistance", StoppingDistance)("Radius", Radius)("Height", Height);
        r("AutoBraking", AutoBraking)("Avoidance", Avoidance);
    }
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class NavMeshSystem;
    NavMeshSystem* system_ = nullptr;
    int index_ = -1; // in the system's live list
    std::unique_ptr<nav::AgentSim> sim_;
};

} // namespace strat
