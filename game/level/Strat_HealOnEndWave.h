#pragma once
// The level's hub of the wave-end heal: one per level scene. The wave system raises WaveEnded
// right after its own OnWaveEnded, never on a forced end, so healers act on fought waves only.
#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace strat {

class Strat_HealOnEndWave : public Component {
public:
    Event<> WaveEnded; // the wave system's WaveDel

    // The cached hub of the current world (or of the given one); found among the live ones when
    // none is cached or the cached one is gone; null when the level has none.
    static Strat_HealOnEndWave* Instance();
    static Strat_HealOnEndWave* Instance(World& world);

    void OnEnabled() override;
};

} // namespace strat
