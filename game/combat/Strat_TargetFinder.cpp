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

void Strat_TargetFinder::OnCreate() {
    targets_.reserve(kReservedTargets);
    reads_.reserve(kReservedTargets);
}

void Strat_TargetFinder::Clear() {
    targets_.clear();
    reads_.clear();
}

void Strat_TargetFinder::SetRadius(float rad) {
    if (CapsuleCollider* c = Cldr.get()) c->Radius = rad;
}

// The physics world starts a new live period with enters for every overlap going on, so what
// was listed before would be listed twice, or stay listed after leaving unheard.
void Strat_TargetFinder::OnEnabled() { Clear(); }
void Strat_TargetFinder::OnDisabled() { Clear(); }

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
    reads_.emplace_back();
}

void Strat_TargetFinder::OnTriggerExit(Collider& other) {
    if (other.IsTrigger) return;
    auto* hc = other.GetComponent<Strat_HealthController>();
    if (!hc) return;
    // Without a side every listed actor counts as foreign, so its leaving still unlists it.
    if (const Strat_HealthController* side = parentRead_.get(Parent); side && hc->Team == side->Team) return;
    for (size_t i = 0; i < targets_.size(); ++i)
        if (reads_[i].actor.get(targets_[i]) == hc) {
            targets_.erase(targets_.begin() + static_cast<long>(i));
            reads_.erase(reads_.begin() + static_cast<long>(i));
            return;
        }
}

bool Strat_TargetFinder::Stale(size_t i, int team) {
    const Strat_HealthController* hc = reads_[i].actor.get(targets_[i]);
    // Destruction waits for the end of the frame; a destroyed actor is gone for the owner now.
    if (!hc || hc->destroyQueued() || hc->object().destroyQueued()) return true;
    if (hc->PercentHealth() <= 0) return true;
    if (hc->Team == team) return true;
    // Picked up or parked in a pool: the exit follows at the next report, but the owner must
    // not aim at it in the meantime.
    if (!hc->activeAndEnabled()) return true;
    const Collider* main = reads_[i].main.get(hc->MainCollider);
    return main && !main->activeAndEnabled();
}

const std::vector<Ref<Strat_HealthController>>& Strat_TargetFinder::Targets() {
    const Strat_HealthController* side = parentRead_.get(Parent);
    if (!side) {
        Clear();
        return targets_;
    }
    const int team = side->Team;
    // In place and in order, the list and its reads together.
    size_t kept = 0;
    for (size_t i = 0; i < targets_.size(); ++i) {
        if (Stale(i, team)) continue;
        if (kept != i) {
            targets_[kept] = targets_[i];
            reads_[kept] = reads_[i];
        }
        ++kept;
    }
    targets_.erase(targets_.begin() + static_cast<long>(kept), targets_.end());
    reads_.erase(reads_.begin() + static_cast<long>(kept), reads_.end());
    return targets_;
}

} // namespace strat
