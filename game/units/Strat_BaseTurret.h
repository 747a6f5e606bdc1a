#pragma once
// Root of every unit that stands (or walks) and shoots: its own health controller, how far it
// sees, and the hook a carried unit gets when it is put down. Also the turning and path-asking
// steps that soldiers, turrets, enemies and enemy vehicles share.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace strat {

class NavAgent;
class Strat_HealthController;

class Strat_BaseTurret : public Component {
public:
    Ref<Strat_HealthController> Owner; // the unit's own health controller; required
    float BaseRadius = 10;             // sight radius at ground level
    float HeightToRadius = 0;          // extra sight radius per unit of height

    // A carried unit was put down, or a soldier's path ended.
    virtual void Settle() {}

    // BaseRadius grown by the unit's height: a unit standing higher sees farther.
    float RadiusAtHeight() const;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;

protected:
    // Turns the whole unit toward the horizontal direction `dir` by at most maxDegrees. A
    // direction with no horizontal part (a target straight above) turns nothing: there is no
    // facing to take.
    void TurnFlatTowards(Vec3 dir, float maxDegrees);
    // Asks the agent for a path to `p`, unless it is already on its way there. The same
    // destination asked for again after the agent stopped short of it is searched again only
    // after kRetrySeconds (up to twice that, drawn at random), so a unit that cannot get closer does not
    // spend the navigation system's per-frame searches frame after frame.
    void GoTo(NavAgent& agent, Vec3 p);
    // A point drawn in the square of half side `rad` around `around`, snapped to the nearest
    // mesh point within kMeshProbeRadius; `around` itself when the mesh is not near.
    Vec3 RandomMeshPointAround(Vec3 around, float rad) const;
    static constexpr float kMeshProbeRadius = 3;
    // The next GoTo searches whatever it is given (after a warp or a respawn).
    void ForgetDestination() { destIssued_ = false; }

    static constexpr float kRetrySeconds = 0.5f;

private:
    Vec3 lastDest_{0};
    double nextRetry_ = 0;
    bool destIssued_ = false;
};

} // namespace strat
