/*
 * Each tick turns the watched controller's health into a number of lost steps and switches on
 * objects from the list until that many are showing. A revive listener added at start hides them
 * all and resets the count.
 */
#include "game/combat/Strat_EnableObjectsOnHealthDrop.h"

#include "engine/core/ComponentType.h"
#include "game/combat/Strat_HealthController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_EnableObjectsOnHealthDrop)

void Strat_EnableObjectsOnHealthDrop::CheckContent(std::vector<FieldFault>& faults) const {
    if (!HC) faults.push_back({"HC", "needs the health controller it watches"});
    if (!(EnableEveryPercentMissing > 0))
        faults.push_back(
            {"EnableEveryPercentMissing",
             fmt::format("must be above 0 (a fraction of health), got {}", EnableEveryPercentMissing)});
}

int Strat_EnableObjectsOnHealthDrop::StateFor(float percentHealth, float step) {
    if (!(step >= kMinStep)) step = kMinStep; // 0, negative or NaN
    // A NaN health counts as full, so it shows nothing.
    const float p = std::isnan(percentHealth) ? 1 : std::clamp(percentHealth, 0.0f, 1.0f);
    // In doubles, with a little slack for the float health: 0.2 / 0.1 is 2, not 1.9999999.
    const double steps = (1.0 - double(p)) / double(step);
    // Health 0.65 with step 0.1 gives 3.5 and so 3 objects. Health 0.8 gives slightly under 2 in
    // floats, and the slack lifts it over.
    return static_cast<int>(std::floor(steps + 1e-4));
}

void Strat_EnableObjectsOnHealthDrop::OnStart() {
    if (Strat_HealthController* hc = HC.get()) {
        Ref<Strat_EnableObjectsOnHealthDrop> self(this);
        hc->OnRevive.Add([self] {
            if (Strat_EnableObjectsOnHealthDrop* s = self.get()) s->Rearm();
        });
    }
}

void Strat_EnableObjectsOnHealthDrop::OnTick() {
    const Strat_HealthController* hc = HC.get();
    if (!hc) return;
    state = StateFor(hc->PercentHealth(), EnableEveryPercentMissing);
    const int want = std::min(state, static_cast<int>(Objects.size()));
    // shown_ only climbs here, so state may fall with healing while the objects stay on. A big hit
    // shows several in one tick, and an empty entry still uses up its step.
    for (; shown_ < want; ++shown_)
        if (SceneObject* o = Objects[size_t(shown_)].get()) o->SetActive(true);
}

void Strat_EnableObjectsOnHealthDrop::Rearm() {
    for (const Ref<SceneObject>& o : Objects)
        if (SceneObject* so = o.get()) so->SetActive(false);
    shown_ = 0;
    state = 0;
}

} // namespace strat
