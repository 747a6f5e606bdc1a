#pragma once
// Shows objects when the region's last wave is over (or its fight is ended early).
#include "engine/core/World.h"
#include "game/level/WaveSubscription.h"

#include <vector>

namespace strat {

class EnableObjectOnWaveCompleted : public Component {
public:
    std::vector<Ref<SceneObject>> ToEnable;

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void AllWavesCompleted();
    WaveSubscription sub_;
};

} // namespace strat
