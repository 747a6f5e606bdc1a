/*
 * Ages an effect each tick and ends it when it was cut off, reached its lifespan or has no
 * particles playing. An ended effect returns to the pool that knows it, or is destroyed.
 */
#include "game/combat/Strat_FxLifetime.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/render/ParticleEffect.h"
#include "game/core/PoolManager.h"
#include "game/meta/GameManager.h"

#include <utility>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_FxLifetime)

void Strat_FxLifetime::OnDisabled() { cut_ = cut_ || object().activeSelf(); }

void Strat_FxLifetime::OnTick() {
    age_ += world().time().deltaTime;
    // Reading the flag also clears it, so a pooled copy does not carry the cut into its next use.
    bool done = std::exchange(cut_, false) || (Lifespan > 0 && age_ >= Lifespan);
    if (!done) {
        // Only the effects of this tree; a nested effect that is itself inactive does not hold it.
        effects_.clear();
        object().GetComponentsInChildren(effects_);
        done = true;
        // With no effects in the tree done stays true, and the object ends at once.
        for (ParticleEffect* e : effects_) done = done && !e->isPlaying();
    }
    if (!done) return;
    SceneObject& o = object();
    ToolBox::PoolManager* pools =
        GameManager::Instance() ? GameManager::Instance()->PoolManager.get() : nullptr;
    ToolBox::PoolType key{};
    if (pools && pools->KeyOf(o, key)) {
        pools->Despawn(key, &o);
        return;
    }
    world().Destroy(&o);
}

} // namespace strat
