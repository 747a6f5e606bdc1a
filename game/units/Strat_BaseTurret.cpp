/*
 * Gives units their shared steps for sight range, turning, path requests and random mesh points.
 * GoTo remembers its last request in three private fields, and ForgetDestination voids that
 * memory, so a unit that is warped or given a new route has to call it.
 */
#include "game/units/Strat_BaseTurret.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/Extensions.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_BaseTurret)

void Strat_BaseTurret::Reflect(Reflector& r) {
    r("Owner", Owner)("BaseRadius", BaseRadius)("HeightToRadius", HeightToRadius);
}

void Strat_BaseTurret::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "a unit needs its own health controller"});
}

// With BaseRadius 10 and HeightToRadius 0.5, a unit at y = 4 sees 12.
float Strat_BaseTurret::RadiusAtHeight() const { return BaseRadius + object().position().y * HeightToRadius; }

void Strat_BaseTurret::TurnFlatTowards(Vec3 dir, float maxDegrees) {
    dir.y = 0;
    if (glm::dot(dir, dir) < 1e-10f) return;
    SceneObject& o = object();
    o.SetRotation(math::RotateTowards(o.rotation(), math::LookRotation(dir), maxDegrees));
}

void Strat_BaseTurret::GoTo(NavAgent& agent, Vec3 p) {
    const double now = world().time().time;
    // Only a repeated request can wait; a point 0.01 or more from the last one is sent at once. A
    // random draw of 0.5 makes the wait 0.5 * 1.5 = 0.75 seconds.
    if (destIssued_ && glm::distance(p, lastDest_) < 0.01f) {
        if (agent.hasPath() || agent.pathPending()) return;
        if (now < nextRetry_) return;
    }
    lastDest_ = p;
    // Spread over time, so units that all stopped short together do not all search in one frame.
    nextRetry_ = now + double(kRetrySeconds * (1 + Extensions::Rng().Range(0.0f, 1.0f)));
    destIssued_ = true;
    agent.SetDestination(p);
}

Vec3 Strat_BaseTurret::RandomMeshPointAround(Vec3 around, float rad) const {
    const float r1 = Extensions::Rng().Range(-1.0f, 1.0f);
    const float r2 = Extensions::Rng().Range(-1.0f, 1.0f);
    // With rad 2 around (10, 0, 20), draws of r2 = 0.5 and r1 = -1 give (11, 0, 18).
    const Vec3 candidate{around.x + r2 * rad, around.y, around.z + r1 * rad};
    const NavMeshSystem* nav = world().FindSystem<NavMeshSystem>();
    Vec3 hit;
    return nav && nav->SamplePosition(candidate, kMeshProbeRadius, hit) ? hit : around;
}

} // namespace strat
