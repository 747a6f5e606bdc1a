#pragma once
// Switches a collider on when the region's last wave is over (or its fight is ended early).
#include "engine/core/World.h"

#include "game/level/WaveSubscription.h"
#include <vector>

namespace strat {

class Collider;

class ActivateColliderOnWavesCompleted : public Component {
public:
    Ref<Collider> ToEnable;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void AllWavesCompleted();
    WaveSubscription sub_;
};

} // namespace strat
