/*
 * Adds a handler to the heal hub's wave-end event on start and removes it on destruction; each
 * raise heals the owner, if it still exists.
 */
#include "game/level/Strat_HealOnWaveEnd.h"

#include "game/combat/Strat_HealthController.h"
#include "game/level/Strat_HealOnEndWave.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_HealOnWaveEnd)

void Strat_HealOnWaveEnd::Reflect(Reflector& r) {
    r("Owner", Owner)("HealPercent", HealPercent)("HealFlat", HealFlat);
}

void Strat_HealOnWaveEnd::OnStart() {
    Strat_HealOnEndWave* hub = Strat_HealOnEndWave::Instance(world());
    if (!hub) return;
    hub_ = hub;
    // Captures a handle instead of a raw pointer, so a raise after this component is gone does
    // nothing.
    handler_ = hub->WaveEnded.Add([self = Ref<Strat_HealOnWaveEnd>(this)] {
        if (Strat_HealOnWaveEnd* me = self.get()) me->WaveEnd();
    });
}

void Strat_HealOnWaveEnd::OnDestroyed() {
    if (Strat_HealOnEndWave* hub = hub_.get()) hub->WaveEnded.Remove(handler_);
    hub_ = nullptr;
    handler_ = 0;
}

void Strat_HealOnWaveEnd::WaveEnd() {
    Strat_HealthController* owner = Owner.get();
    if (!owner || owner->destroyQueued()) return;
    // With HealFlat 5, HealPercent 10 and MaxHealth 200 the heal is 5 + 20 = 25.
    owner->DealHeal(HealFlat + owner->MaxHealth * HealPercent / 100);
}

} // namespace strat
