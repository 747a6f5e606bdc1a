#include "game/combat/Strat_TargetFinder.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/combat/Strat_HealthController.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_TargetFinder)

namespace {
// Room for a crowded sight volume before the list ever grows during play.
constexpr size_t kReservedTargets = 64;
} // namespace

void Strat_TargetFinder::Reflect(Reflector& r) {
    r("Parent", Parent)("Cldr", Cldr);
    r("IgnoreHighLevel", IgnoreHighLevel)("IgnoreLowLevel", IgnoreLowLevel)("IgnoreSameLevel",
                                                                            IgnoreSameLevel);
}

void Strat_TargetFinder::OnCreate() { targets_.reserve(kReservedTargets); }

void Strat_TargetFinder::SetRadius(float rad) {
    if (CapsuleCollider* c = Cldr.get()) c->Radius = rad;
}

// The physics world starts a new live period with enters for every overlap going on, so what
// was listed before would be listed twice, or stay listed after leaving unheard.
void Strat_TargetFinder::OnEnabled() { targets_.clear(); }
void Strat_TargetFinder::OnDisabled() { targets_.clear(); }

bool Strat_TargetFinder::SquadLevelAdmits(const Collider& /*other*/) const { return true; }

void Strat_TargetFinder::OnTriggerEnter(Collider& other) {
    if (other.IsTrigger) return;
    const Strat_HealthController* side = parentRead_.get(Parent);
    if (!side) return; // no side, no foes
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc || !hc->enabled()) return;
    if (hc->Team == side->Team) return;
    if (!hc->Targetable) return;
    if (!SquadLevelAdmits(other)) return;
    targets_.push_back(hc); // duplicates and the dead are the pruning's business
}

void Strat_TargetFinder::OnTriggerExit(Collider& other) {
    if (other.IsTrigger) return;
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc) return;
    // Without a side every listed actor counts as foreign, so its leaving still unlists it.
    if (const Strat_HealthController* side = parentRead_.get(Parent); side && hc->Team == side->Team) return;
    auto it = std::find_if(targets_.begin(), targets_.end(),
                           [hc](const Ref<Strat_HealthController>& e) { return e.get() == hc; });
    if (it != targets_.end()) targets_.erase(it);
}

bool Strat_TargetFinder::Stale(const Ref<Strat_HealthController>& entry, int team) {
    const Strat_HealthController* hc = entry.get();
    // Destruction waits for the end of the frame; a destroyed actor is gone for the owner now.
    if (!hc || hc->destroyQueued() || hc->object().destroyQueued()) return true;
    if (hc->PercentHealth() <= 0) return true;
    if (hc->Team == team) return true;
    // Picked up or parked in a pool: the exit follows at the next report, but the owner must
    // not aim at it in the meantime.
    if (!hc->activeAndEnabled()) return true;
    const Collider* main = hc->MainCollider.get();
    return main && !main->activeAndEnabled();
}

const TargetList& Strat_TargetFinder::Targets() {
    const Strat_HealthController* side = parentRead_.get(Parent);
    if (!side) {
        targets_.clear();
        return targets_;
    }
    const int team = side->Team;
    // Each entry's check reads a few scattered lines (handle, controller, object, collider):
    // they are asked for a few entries ahead. Kept in order, as a remove-if would.
    Ref<Strat_HealthController>* t = targets_.data();
    const size_t n = targets_.size();
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        if (k + 4 < n) t[k + 4].PrefetchEntry();
        if (k + 2 < n) t[k + 2].PrefetchTarget();
        if (!Stale(t[k], team)) t[kept++] = t[k];
    }
    targets_.resize(kept);
    return targets_;
}

} // namespace strat
