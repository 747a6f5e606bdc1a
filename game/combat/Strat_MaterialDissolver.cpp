/*
 * Polls the watched actor's health share each tick and, when it has changed, turns it into a
 * dissolve amount for the renderer.
 */
#include "game/combat/Strat_MaterialDissolver.h"

#include "engine/core/ComponentType.h"
#include "engine/render/Renderer.h"
#include "game/combat/Strat_HealthController.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_MaterialDissolver)

void Strat_MaterialDissolver::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "needs the health controller it watches"});
    if (!mRenderer) faults.push_back({"mRenderer", "needs the renderer whose material dissolves"});
}

float Strat_MaterialDissolver::AmountFor(float health01, float minD, float maxD) {
    // Counts back from maxD: with ends 0 and 0.1842, health 0.25 gives 0.1842 - 0.25 * 0.1842,
    // about 0.138. The clamp keeps the result between the two ends.
    return maxD + std::clamp(health01, 0.0f, 1.0f) * (minD - maxD);
}

void Strat_MaterialDissolver::OnTick() {
    const Strat_HealthController* hc = Owner.get();
    Renderer* r = mRenderer.get();
    if (!hc || !r) return;
    health = hc->PercentHealth();
    if (health == lastHealth) return;
    lastHealth = health;
    r->SetFloat(kProperty, AmountFor(health, minDissolve, maxDissolve));
}

} // namespace strat
