/*
 * Watches an actor's health each tick, counts down once it is at zero, then swaps the actor for a
 * copy of the template. The countdown uses up Delay itself, so start saves the designer's value
 * and a revive restores it along with the once-per-death flag.
 */
#include "game/combat/Strat_ReplaceOnDeath.h"

#include "engine/core/ComponentType.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_ReplaceOnDeath)

void Strat_ReplaceOnDeath::CheckContent(std::vector<FieldFault>& faults) const {
    if (!Owner) faults.push_back({"Owner", "a replacement needs the health controller it watches"});
    if (!ReplTemplate) faults.push_back({"ReplTemplate", "a replacement needs its template"});
}

void Strat_ReplaceOnDeath::OnStart() {
    delay_ = Delay;
    if (Strat_HealthController* hc = Owner.get()) {
        Ref<Strat_ReplaceOnDeath> self(this);
        hc->OnRevive.Add([self] {
            if (Strat_ReplaceOnDeath* s = self.get()) s->Rearm();
        });
    }
}

void Strat_ReplaceOnDeath::Rearm() {
    Delay = delay_;
    replaced_ = false;
}

void Strat_ReplaceOnDeath::OnTick() {
    const Strat_HealthController* hc = Owner.get();
    if (!hc || hc->PercentHealth() > 0 || replaced_) return;
    // With Delay 1 and ticks of 0.5 s it reads 0.5, 0, then -0.5, and the swap comes on the third
    // tick. A negative Delay swaps on the first tick at zero health.
    if (Delay >= 0) Delay -= world().time().deltaTime;
    if (Delay < 0) Replace();
}

void Strat_ReplaceOnDeath::Replace() {
    replaced_ = true; // once per death, whatever happens to the actor's object next
    // Owner is read unchecked here; OnTick calls this only after finding it set.
    SceneObject& actor = Owner->object();
    if (const SceneObject* templ = ReplTemplate.get()) {
        SceneObject* parent = actor.parent();
        SceneObject* copy = world().Instantiate(*templ, actor.position(), actor.rotation(), parent);
        // Same parent, same local scale: the wreck is the actor's size however the parent is scaled.
        if (copy) copy->SetLocalScale(actor.localScale());
        replacement_ = copy;
    }
    GameManager* gm = GameManager::Instance();
    ToolBox::PoolManager* pools = gm ? gm->PoolManager.get() : nullptr;
    ToolBox::PoolType key{};
    // KeyOf tells whether a pool owns the actor and fills in the key that Despawn needs.
    if (pools && pools->KeyOf(actor, key))
        pools->Despawn(key, &actor);
    else
        world().Destroy(&actor);
}

} // namespace strat
