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
    bool done = std::exchange(cut_, false) || (Lifespan > 0 && age_ >= Lifespan);
    if (!done) {
        // Only the effects of this tree; a nested effect that is itself inactive does not hold it.
        std::vector<ParticleEffect*> effects;
        object().GetComponentsInChildren(effects);
        done = true;
        for (ParticleEffect* e : effects) done = done && !e->isPlaying();
    }
    if (!done) return;
    SceneObject& o = object();
    ToolBox::PoolManager* pools =
        GameManager::Instance() ? GameManager::Instance()->PoolManager.get() : nullptr;
    if (pools) {
        auto it = pools->pools.find(static_cast<int>(ToolBox::PoolType::Fx));
        if (it != pools->pools.end() && it->second.cachedIds.count(o.instanceId())) {
            pools->Despawn(ToolBox::PoolType::Fx, &o);
            return;
        }
    }
    world().Destroy(&o);
}

} // namespace strat
