/*
 * Listens from start to destruction for the wave system's all-waves-completed event and then
 * activates a list of scene objects, skipping empty entries.
 */
#include "game/level/EnableObjectOnWaveCompleted.h"

#include "engine/core/SceneObject.h"

namespace strat {

STRAT_REGISTER_COMPONENT(EnableObjectOnWaveCompleted)

void EnableObjectOnWaveCompleted::Reflect(Reflector& r) { r("ToEnable", ToEnable); }

void EnableObjectOnWaveCompleted::OnStart() {
    // The callback goes through a Ref because it is stored elsewhere; a component that no longer
    // exists yields null and nothing is shown.
    sub_.Listen(Strat_WaveSystem::Instance(world()), &Strat_WaveSystem::OnAllWavesCompleted,
                [self = Ref<EnableObjectOnWaveCompleted>(this)] {
                    if (EnableObjectOnWaveCompleted* me = self.get()) me->AllWavesCompleted();
                });
}

void EnableObjectOnWaveCompleted::OnDestroyed() { sub_.Drop(); }

void EnableObjectOnWaveCompleted::AllWavesCompleted() {
    for (const Ref<SceneObject>& o : ToEnable)
        if (SceneObject* obj = o.get()) obj->SetActive(true);
}

} // namespace strat
