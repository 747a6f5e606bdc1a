#pragma once
// One handler on one of a wave system's events, held by handle: Drop() removes it from the system
// it was added to while that system still exists, and does nothing once it is gone. Listeners
// hand in a handler that holds them by handle too, so neither side can be left calling into a
// destroyed one, whichever goes first.
#include "game/combat/Strat_HealthController.h"
#include "game/level/EnemySpawner.h"
#include "game/level/Strat_WaveSystem.h"

#include <functional>

namespace strat {

class WaveSubscription {
public:
    using Member = Strat_WaveSystem::WaveDel Strat_WaveSystem::*;

    // Replaces any earlier subscription of this holder. A null system subscribes nothing.
    void Listen(Strat_WaveSystem* system, Member event, std::function<void()> handler) {
        Drop();
        if (!system) return;
        system_ = system;
        event_ = event;
        id_ = (system->*event).Add(std::move(handler));
    }
    void Drop() {
        if (Strat_WaveSystem* s = system_.get(); s && id_) (s->*event_).Remove(id_);
        system_ = nullptr;
        id_ = 0;
    }
    Strat_WaveSystem* system() const { return system_.get(); }

private:
    Ref<Strat_WaveSystem> system_;
    Member event_ = nullptr;
    Strat_WaveSystem::WaveDel::Id id_ = 0;
};

} // namespace strat
