#pragma once
// The list of hostile actors inside one combatant's sight volume. It does not choose: the owner
// reads Targets each frame and picks by its own rules. Actors are listed when one of their solid
// colliders enters the volume and unlisted when it leaves; every frame the list drops the dead,
// the friendly, the untargetable-by-collider and anything switched off or deactivated, each time
// it is read.
//
// Without a Parent the finder has no side: nothing is hostile, so reports admit nothing and the
// list reads empty. Owners set Parent at start, before the first report.
//
// The list is emptied when the finder goes dormant (deactivated, disabled, pooled): the physics
// world reports every overlap again as an enter when it comes back.
#include "engine/core/Arena.h"
#include "engine/core/Component.h"
#include "engine/core/RefCache.h"

#include <vector>

namespace strat {

class CapsuleCollider;
class Strat_HealthController;
// A finder's list of foes in sight. Kept in the object arena, beside the finder.
using TargetList = ArenaVector<Ref<Strat_HealthController>>;

class Strat_TargetFinder : public Component {
public:
    Ref<Strat_HealthController> Parent; // whose side this finder works for; may be empty (no side)

private:
    // Next to Parent, read with it at every read of the list and every report.
    TargetList targets_;
    RefCache<Strat_HealthController> parentRead_; // Parent as last read

public:
    Ref<CapsuleCollider> Cldr; // the sight volume; may be empty (SetRadius then does nothing)
    // Squad-level filters of the gathered-squad mode.
    bool IgnoreHighLevel = false;
    bool IgnoreLowLevel = false;
    bool IgnoreSameLevel = false;

    void SetRadius(float rad);
    // Hostile actors in the volume, in order of entry; an actor twice when two of its colliders
    // are inside. Pruned as it is read, so a reader never sees a stale entry, and a finder whose
    // owner reads it once a second costs nothing in the frames between.
    const TargetList& Targets();

    void Reflect(Reflector& r) override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    // The gathered-squad mode's level rule; true lets the actor in. Until that mode exists there
    // are no squad levels, so nothing is filtered.
    bool SquadLevelAdmits(const Collider& other) const;
    // True when the entry should leave the list now.
    static bool Stale(const Ref<Strat_HealthController>& entry, int team);
};

} // namespace strat
