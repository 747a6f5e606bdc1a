#pragma once
// Heals its owner at the end of every fought wave: HealFlat plus HealPercent of the owner's
// maximum health. Listens on the level's heal hub; an owner that is gone is skipped.
#include "engine/core/Event.h"
#include "engine/core/World.h"

namespace strat {

class Strat_HealOnEndWave;
class Strat_HealthController;

class Strat_HealOnWaveEnd : public Component {
public:
    Ref<Strat_HealthController> Owner; // may be empty
    float HealPercent = 0;             // percent of the owner's maximum health
    float HealFlat = 0;

    void WaveEnd();

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    Ref<Strat_HealOnEndWave> hub_;
    Event<>::Id handler_ = 0;
};

} // namespace strat
