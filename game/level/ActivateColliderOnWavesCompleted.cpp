/*
 * Subscribes at start to the wave system's all-waves-completed event and switches on one collider
 * when it fires. The subscription is dropped on destruction, not on disabling.
 */
#include "game/level/ActivateColliderOnWavesCompleted.h"

#include "engine/physics/Collider.h"

namespace strat {

STRAT_REGISTER_COMPONENT(ActivateColliderOnWavesCompleted)

void ActivateColliderOnWavesCompleted::Reflect(Reflector& r) { r("ToEnable", ToEnable); }

void ActivateColliderOnWavesCompleted::CheckContent(std::vector<FieldFault>& faults) const {
    if (!ToEnable) faults.push_back({"ToEnable", "names no collider"});
}

void ActivateColliderOnWavesCompleted::OnStart() {
    // The callback holds a Ref instead of a raw pointer, so a call arriving after this component
    // is gone finds null and does nothing.
    sub_.Listen(Strat_WaveSystem::Instance(world()), &Strat_WaveSystem::OnAllWavesCompleted,
                [self = Ref<ActivateColliderOnWavesCompleted>(this)] {
                    if (ActivateColliderOnWavesCompleted* me = self.get()) me->AllWavesCompleted();
                });
}

void ActivateColliderOnWavesCompleted::OnDestroyed() { sub_.Drop(); }

void ActivateColliderOnWavesCompleted::AllWavesCompleted() {
    if (Collider* c = ToEnable.get()) c->SetEnabled(true);
}

} // namespace strat
