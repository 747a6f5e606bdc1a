/*
 * Listens from start to destruction for the wave system's all-waves-completed event and then
 * deactivates a list of scene objects, skipping entries that are empty.
 */
#include "game/level/DisableObjectOnWaveCompleted.h"

#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(DisableObjectOnWaveCompleted)

void DisableObjectOnWaveCompleted::Reflect(Reflector& r) { r("ToDisable", ToDisable); }

void DisableObjectOnWaveCompleted::OnStart() {
    // Capturing a Ref lets the callback notice that the component has gone, instead of calling
    // through a dangling pointer.
    sub_.Listen(Strat_WaveSystem::Instance(world()), &Strat_WaveSystem::OnAllWavesCompleted,
                [self = Ref<DisableObjectOnWaveCompleted>(this)] {
                    if (DisableObjectOnWaveCompleted* me = self.get()) me->AllWavesCompleted();
                });
}

void DisableObjectOnWaveCompleted::OnDestroyed() { sub_.Drop(); }

void DisableObjectOnWaveCompleted::AllWavesCompleted() {
    for (const Ref<SceneObject>& o : ToDisable)
        if (SceneObject* obj = o.get()) obj->SetActive(false);
}

} // namespace strat
